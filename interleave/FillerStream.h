// The process-wide generator behind every filler (internal to the core).
// Fillers are drawn in batches: one 64-bit draw, accepted or rejected as a
// whole by Lemire's method for the range n^k, yields k independent, exactly
// uniform digits of base n. Leftover digits stay in the stream, so a text cut
// into pieces gets the same fillers as the whole text.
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

// One filler kind: its alphabet and the batch it is drawn in.
struct KindTable {
    const char16_t *alphabet;
    const std::uint32_t *pairs; // entry a * n + b holds alphabet[a] | alphabet[b] << 16
    std::uint64_t size;         // n
    unsigned batchLength;    // k, even, with n^k well below 2^64 so that rejection is rare
    std::uint64_t batchSpan; // n^k
    std::uint64_t threshold; // 2^64 mod n^k: products whose low word is below it are rejected
};

const KindTable &TableFor(TSuffixKind kind);

class FillerStream {
public:
    explicit FillerStream(std::uint64_t seed) { Reseed(seed); }

    void Reseed(std::uint64_t seed)
    {
        state_ = seed;
        left_ = 0;
        batchTable_ = nullptr;
    }

    // wyrand: a small, fast generator that passes the usual statistical batteries.
    std::uint64_t Next64()
    {
        state_ += 0xa0761d6478bd642fULL;
        const Product128 mixed = Multiply64(state_, state_ ^ 0xe7037ed1a0b428dbULL);
        return mixed.high ^ mixed.low;
    }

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

    char16_t Filler(const KindTable &table)
    {
        if (left_ == 0 || batchTable_ != &table)
            StartBatch(table);
        const Product128 digit = Multiply64(fraction_, table.size);
        fraction_ = digit.low;
        --left_;
        return table.alphabet[digit.high];
    }

    // The generation loop takes fillers two at a time straight from the batch,
    // holding its state in locals: Lend hands out a batch of this kind with at
    // least two digits left (or reports that none can be lent because exactly one
    // is left), Return takes the state back.
    struct Lane {
        std::uint64_t fraction;
        unsigned left;
    };

    bool Lend(const KindTable &table, Lane &lane)
    {
        if (batchTable_ != &table || left_ == 0)
            StartBatch(table);
        lane = {fraction_, left_};
        return left_ >= 2;
    }

    void Return(const Lane &lane)
    {
        fraction_ = lane.fraction;
        left_ = lane.left;
    }

private:
    void StartBatch(const KindTable &table)
    {
        std::uint64_t draw = Next64();
        while (draw * table.batchSpan < table.threshold) // low word of the product, mod 2^64
            draw = Next64();
        fraction_ = draw;
        left_ = table.batchLength;
        batchTable_ = &table;
    }

    std::uint64_t state_ = 0;
    std::uint64_t fraction_ = 0;
    unsigned left_ = 0;
    const KindTable *batchTable_ = nullptr;
};

// The one generator of the process, seeded from the clock on first use.
FillerStream &ProcessGenerator();

} // namespace varnelo::detail
