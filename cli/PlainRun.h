// The fast way through UTF-8 text whose characters are each one code point
// that joins nothing (ASCII, Latin-1, CJK ideographs): a filler after every
// one, many characters at a time with vector shuffles, and no segmenter. Which
// lead bytes qualify comes from the core's grapheme tables. Anything else, and
// the character before it, is left to the caller's one-by-one way.
#pragma once

#include "interleave/Interleave.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

// A set of bytes as two 16-entry tables for byte shuffles: a byte is in the
// set if the entry of its high nibble and that of its low nibble share a bit.
struct ByteSet {
    std::array<std::uint8_t, 16> high{};
    std::array<std::uint8_t, 16> low{};
};

// A set that holds every byte of `set` (and, were it too varied, some more).
ByteSet MakeByteSet(const std::array<bool, 256> &set);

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

// An interleaved text, from the start of a cluster (after a filler), and the
// bytes that may stand as fillers (one-byte characters only).
struct RestoreRunInput {
    const std::uint8_t *text;
    std::size_t size;
    const ByteSet *fillers;
};

struct RestoreRunResult {
    std::size_t read = 0;               // whole characters, each with the filler after it
    std::size_t written = 0;            // the characters' bytes
    std::size_t codePoints = 0;         // characters and fillers read
    std::size_t lastCharacter = 0;      // where the last character read begins, in bytes
    std::size_t lastCharacterIndex = 0; // and in code points
};

// Takes the fillers out of pairs of a character that joins nothing and an
// allowed filler, from the start of `input` on, for as long as at least 32
// bytes remain. A character that may join a neighbour, or a filler that is
// not allowed, ends the run before it. Writes 8 bytes at a time: out must
// have room for input.size bytes.
RestoreRunResult RestorePlainRun(const RestoreRunInput &input, std::uint8_t *out, TTextUnit unit);

} // namespace varnelo::cli
