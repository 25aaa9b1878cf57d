// Plain characters in UTF-8: code points that join nothing (ASCII, Latin-1,
// CJK ideographs), each a character of its own, which the vector paths take
// many at a time without the segmenter. Which lead bytes may begin anything
// else comes from the core's grapheme tables. Here too: restoring a run of
// plain characters, each followed by its filler.
#pragma once

#include "interleave/GraphemeBreak.h"
#include "interleave/Interleave.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf8.h"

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

// The lead bytes that may begin a code point that is not plain (with code
// points: a line break), and bytes never in valid UTF-8; continuation bytes
// are not among them. As a table, and as a ByteSet.
const std::array<bool, 256> &StoppingBytes(TTextUnit unit);
const ByteSet &StoppingSet(TTextUnit unit);

// Whether the whole character at bytes, whose lead byte stops a run, is plain
// after all: the lead byte's table speaks for all its characters, and most of
// those behind a stopping lead byte (a fullwidth comma, an ideographic full
// stop, a dash) are plain.
inline bool IsPlainCharacter(const std::uint8_t *bytes, bool clusters)
{
    const std::uint8_t lead = bytes[0];
    if (lead < 0xC2 || lead >= 0xF5)
        return false;
    const char32_t code = DecodeUtf8(bytes);
    return !IsLineBreak(code) && (!clusters || detail::JoinsNothing(detail::PropertiesOf(code)));
}

// True if this processor has the vector paths (x86-64 with AVX2 and BMI2).
bool HasPlainRuns();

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
