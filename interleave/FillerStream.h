// The process-wide generator behind every filler (internal to the core).
// Filler k of the stream takes word k: the (k % 4)-th 16-bit piece, lowest
// first, of 64-bit draw k / 4. Lemire's method turns a word into a filler
// (word * n split into a high part, the filler's index, and a low part that
// must not fall below 2^16 mod n). A rejected word, about one in 4,000, is
// replaced by a filler drawn from a second sequence, so every filler is
// exactly uniform and still takes exactly one word. Because draw d depends on
// nothing but the seed and d, the vector path and a second thread compute
// their words directly, and a text cut into pieces gets the same fillers as
// the whole text.
#pragma once

#include "interleave/RandomSources.h"

#include <cstdint>

namespace varnelo::detail {

struct Product128 {
    std::uint64_t high;
    std::uint64_t low;
};

inline Product128 Multiply64(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__)
    __extension__ using Unsigned128 = unsigned __int128;
    const Unsigned128 product = static_cast<Unsigned128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow, highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh, highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xffffffffu) + lowHigh;
    return {highHigh + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xffffffffu)};
#endif
}

// One filler kind: its alphabet, the rejection threshold, and the alphabet as
// arithmetic for the vector path: filler = base + index, plus firstDelta where
// index > firstStep and secondDelta where index > secondStep.
struct KindTable {
    const char16_t *alphabet;
    std::uint16_t size;      // n
    std::uint16_t threshold; // 2^16 mod n
    std::int16_t base;
    std::int16_t firstStep, firstDelta;
    std::int16_t secondStep, secondDelta;

    // False for alphabets that are one run of characters.
    constexpr bool Stepped() const { return firstDelta != 0 || secondDelta != 0; }
};

const KindTable &TableFor(TSuffixKind kind);

// wyrand, a small fast generator that passes the usual statistical batteries:
// its state steps by kWyIncrement, and each state is mixed into one output.
inline constexpr std::uint64_t kWyIncrement = 0xa0761d6478bd642fULL;

inline std::uint64_t WyMix(std::uint64_t state)
{
    const Product128 mixed = Multiply64(state, state ^ 0xe7037ed1a0b428dbULL);
    return mixed.high ^ mixed.low;
}

// The filler for a word, or 0 if the word is rejected.
inline char16_t FillerFor(std::uint16_t word, const KindTable &table)
{
    const std::uint32_t product = std::uint32_t{word} * table.size;
    return (product & 0xffffu) >= table.threshold ? table.alphabet[product >> 16] : u'\0';
}

// The words behind the fillers: draw d is wyrand's output at state
// seed + (d + 1) * kWyIncrement, as if the generator had stepped d + 1 times.
struct WordSource {
    std::uint64_t seed;

    std::uint64_t StateOfDraw(std::uint64_t draw) const { return seed + (draw + 1) * kWyIncrement; }

    std::uint16_t Word(std::uint64_t word) const
    {
        return static_cast<std::uint16_t>(WyMix(StateOfDraw(word / 4)) >> (16 * (word % 4)));
    }
};

class FillerStream {
public:
    explicit FillerStream(std::uint64_t seed) { Reseed(seed); }

    void Reseed(std::uint64_t seed)
    {
        words_.seed = seed;
        nextWord_ = 0;
        // The same wyrand cycle half its period (2^63 draws) away from the
        // words, so the two sequences never meet.
        replacementState_ = seed + (std::uint64_t{1} << 63);
    }

    const WordSource &Words() const { return words_; }
    std::uint64_t NextWord() const { return nextWord_; }
    // After a bulk path has taken the words up to `word`.
    void ContinueAt(std::uint64_t word) { nextWord_ = word; }

    // Uniform in 0 … span - 1 for 1 <= span <= 2^32 (Lemire's nearly
    // divisionless method on 64-bit draws of the second sequence).
    std::uint64_t Below(std::uint64_t span)
    {
        Product128 product = Multiply64(NextReplacementDraw(), span);
        if (product.low < span) {
            const std::uint64_t threshold = (0 - span) % span;
            while (product.low < threshold)
                product = Multiply64(NextReplacementDraw(), span);
        }
        return product.high;
    }

    // The filler that stands in for one whose word was rejected.
    char16_t Replacement(const KindTable &table) { return table.alphabet[Below(table.size)]; }

    char16_t Filler(const KindTable &table)
    {
        const char16_t filler = FillerFor(words_.Word(nextWord_++), table);
        return filler != u'\0' ? filler : Replacement(table);
    }

private:
    std::uint64_t NextReplacementDraw()
    {
        replacementState_ += kWyIncrement;
        return WyMix(replacementState_);
    }

    WordSource words_{0};
    std::uint64_t nextWord_ = 0;
    std::uint64_t replacementState_ = 0;
};

// Fills rejected fillers at once, in the order they are met.
struct ReplaceAtOnce {
    FillerStream &stream;
    const KindTable &table;
    void operator()(char16_t *filler) const { *filler = stream.Replacement(table); }
};

// The one generator of the process, seeded from the clock on first use.
FillerStream &ProcessGenerator();

} // namespace varnelo::detail
