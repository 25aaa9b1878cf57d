// The process-wide generator behind every filler (internal to the core).
// Each 64-bit draw of the generator is cut into four 16-bit words, lowest
// first, used in order. A filler takes words until one is accepted by Lemire's
// method (word * n split into a high part, the filler's index, and a low part
// that must not fall below 2^16 mod n), so every filler is exactly uniform.
// Words left over stay in the stream: a text cut into pieces gets the same
// fillers as the whole text, and the vector path takes the same words as the
// scalar one.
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

// wyrand: a small, fast generator that passes the usual statistical batteries.
struct Wyrand {
    std::uint64_t state;

    std::uint64_t Next()
    {
        state += 0xa0761d6478bd642fULL;
        const Product128 mixed = Multiply64(state, state ^ 0xe7037ed1a0b428dbULL);
        return mixed.high ^ mixed.low;
    }
};

class FillerStream {
public:
    explicit FillerStream(std::uint64_t seed) { Reseed(seed); }

    void Reseed(std::uint64_t seed)
    {
        engine_.state = seed;
        leftover_ = 0;
        leftoverWords_ = 0;
    }

    std::uint64_t Next64() { return engine_.Next(); }

    // Uniform in 0 … span - 1 for 1 <= span <= 2^32 (Lemire's nearly divisionless method).
    std::uint64_t Below(std::uint64_t span)
    {
        Product128 product = Multiply64(Next64(), span);
        if (product.low < span) {
            const std::uint64_t threshold = (0 - span) % span;
            while (product.low < threshold)
                product = Multiply64(Next64(), span);
        }
        return product.high;
    }

    std::uint16_t NextWord()
    {
        if (leftoverWords_ == 0) {
            leftover_ = Next64();
            leftoverWords_ = 4;
        }
        const auto word = static_cast<std::uint16_t>(leftover_);
        leftover_ >>= 16;
        --leftoverWords_;
        return word;
    }

    // The filler for an accepted word, or 0 if the word is rejected.
    static char16_t FillerFor(std::uint16_t word, const KindTable &table)
    {
        const std::uint32_t product = std::uint32_t{word} * table.size;
        return (product & 0xffffu) >= table.threshold ? table.alphabet[product >> 16] : u'\0';
    }

    char16_t Filler(const KindTable &table)
    {
        for (;;) {
            if (const char16_t filler = FillerFor(NextWord(), table))
                return filler;
        }
    }

    // The next eight words at once, as two 64-bit values (first word lowest).
    void NextEightWords(std::uint64_t &low, std::uint64_t &high)
    {
        const std::uint64_t first = Next64();
        const std::uint64_t second = Next64();
        if (leftoverWords_ == 0) {
            low = first;
            high = second;
            return;
        }
        const unsigned kept = 16 * leftoverWords_; // bits still unused in leftover_
        low = leftover_ | (first << kept);
        high = (first >> (64 - kept)) | (second << kept);
        leftover_ = second >> (64 - kept);
    }

private:
    Wyrand engine_{0};
    std::uint64_t leftover_ = 0; // the unused words of the last draw, next one lowest
    unsigned leftoverWords_ = 0; // 0 … 3
};

// The one generator of the process, seeded from the clock on first use.
FillerStream &ProcessGenerator();

} // namespace varnelo::detail
