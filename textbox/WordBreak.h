// What a word is, for Ctrl+arrows, Ctrl+Backspace and Ctrl+Delete, a
// double-click and both screen readers alike: the word boundaries of
// Unicode's text segmentation (UAX #29), with the Word_Break values read
// from Unicode's own files (WordBreakTables.py). The rules are here and
// nowhere else.
//
// A run of ideographs (or of Hiragana, or Thai) splits one character at a
// time, as the standard's rules say: no dictionary is at hand to find the
// words in it, this is the segmentation the screen readers speak, and it
// keeps the cost of finding a word constant.
//
// Positions are UTF-16 offsets. A boundary may fall inside a grapheme
// cluster (after a prepended mark, or at a cut below): callers that place a
// caret snap it to a cluster boundary.
#pragma once

#include "textbox/TextStorage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnelo::textbox {

// The cost of finding a boundary is bounded by a few times this many
// units, whatever the text. The rules look back only to a position after
// which they need nothing before it (a space, an ideograph, a punctuation
// mark other than . , ' " : and the like), and a run longer than this with
// no such position (letters, Katakana, regional indicators, combining marks)
// is cut at the first code point at or after each multiple of this many
// units that has no such position in the span before it. No text a person
// reads has such a word, and each cut is the same wherever a search starts.
inline constexpr std::size_t kWordRestartSpan = 1024;

enum class WordKind : std::uint8_t {
    Word,  // has a letter or a number: letters, digits, ideographs, kana
    Space, // starts with white space, a line break included
    Other, // punctuation, symbols, emoji, controls
};

struct WordSegment {
    std::size_t start = 0;
    std::size_t end = 0;
    WordKind kind = WordKind::Space;
    bool operator==(const WordSegment &) const = default;
};

// True at the start and the end of the text and between two word segments.
bool IsWordBoundary(const TextStorage &text, std::size_t position);
bool IsWordBoundary(std::u16string_view text, std::size_t position);

// The first boundary after position; the text's size at its end.
std::size_t NextWordBoundary(const TextStorage &text, std::size_t position);
std::size_t NextWordBoundary(std::u16string_view text, std::size_t position);

// The last boundary before position; 0 at the text's start.
std::size_t PreviousWordBoundary(const TextStorage &text, std::size_t position);
std::size_t PreviousWordBoundary(std::u16string_view text, std::size_t position);

// The segment that starts at or contains position (the segment of a double-
// click); at the text's end the empty segment there.
WordSegment WordSegmentAt(const TextStorage &text, std::size_t position);
WordSegment WordSegmentAt(std::u16string_view text, std::size_t position);

// Where the next word starts (Ctrl+Right, Ctrl+Delete, a screen reader's
// next word): past the segment at position and the white space after it.
// Over a run of white space longer than kWordSkipLimit units it stops
// inside the run.
std::size_t NextWordStart(const TextStorage &text, std::size_t position);
std::size_t NextWordStart(std::u16string_view text, std::size_t position);

// Where the word at or before position starts (Ctrl+Left, Ctrl+Backspace):
// back over white space, then to the start of one segment. Bounded as
// NextWordStart is.
std::size_t PreviousWordStart(const TextStorage &text, std::size_t position);
std::size_t PreviousWordStart(std::u16string_view text, std::size_t position);

inline constexpr std::size_t kWordSkipLimit = 4 * kWordRestartSpan;

} // namespace varnelo::textbox
