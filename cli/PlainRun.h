// The fast way through UTF-8 text whose characters are each one code point
// that joins nothing (ASCII, Latin-1, CJK ideographs): a filler after every
// one, many characters at a time with vector shuffles, and no segmenter. Which
// lead bytes qualify comes from the core's grapheme tables. Anything else, and
// the character before it, is left to the caller's one-by-one way.
#pragma once

#include "interleave/Interleave.h"

#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

// The input bytes, from the start of a character that begins a cluster of its
// own, and the fillers left to use, as bytes.
struct PlainRunInput {
    const std::uint8_t *text;
    std::size_t size;
    const std::uint8_t *fillers;
    std::size_t fillersLeft;
};

struct PlainRunResult {
    std::size_t read = 0;    // whole characters, each followed by its filler in the output,
                             // and line breaks dropped between them
    std::size_t written = 0; // at most 2 * read
    std::size_t fillers = 0; // fillers used: one per character read
};

// The fillers a run needs at hand to go on: at most one per input byte of a
// block it looks at.
inline constexpr std::size_t kPlainRunFillers = 32;

// True if this processor has the vector path (x86-64 with AVX2).
bool HasPlainRuns();

// Interleaves characters that join nothing from the start of `input` on, for
// as long as the character after each is one too (so that nothing later can
// join it), at least 32 bytes of input remain, and kPlainRunFillers fillers
// are left. With code points, every character but a line break qualifies.
// With dropLineBreaks, CRs and LFs between two such characters are read and
// dropped. Writes 16 bytes at a time: out must have room for 2 * input.size
// bytes.
PlainRunResult InterleavePlainRun(const PlainRunInput &input, std::uint8_t *out, TTextUnit unit,
                                  bool dropLineBreaks);

} // namespace varnelo::cli
