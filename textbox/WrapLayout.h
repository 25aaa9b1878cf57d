// Where the text of a box wraps: a greedy wrap of whole grapheme clusters at
// Unicode's line-break opportunities (a word longer than a line breaks
// between clusters), with the widths the view measures. Lines are laid out
// on demand from the top, so the first screen is there at once and the rest
// follows in small steps; after an edit only the lines from just before it
// until the wrap realigns are laid out again.
#pragma once

#include "textbox/ClusterWidths.h"
#include "textbox/LineBreak.h"
#include "textbox/TextStorage.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnelo::textbox {

// Where a visual line starts, and the line-break rules' memory there, so that
// a layout can start again from any line.
struct LineStart {
    std::size_t position = 0;
    LineBreaker breaker;
    bool operator==(const LineStart &) const = default;
};

class WrapLayout {
public:
    // No line holds more units than this, whatever they are: a run of
    // zero-width characters still ends, and the view shapes a bounded line.
    static constexpr std::size_t kMaxLineUnits = 2048;
    // An edit lays out at most this many lines at once; if the wrap has not
    // realigned by then, the rest is laid out again in the background.
    static constexpr std::size_t kLinesPerEdit = 256;
    // Runs of a joining script up to this long are measured whole.
    static constexpr std::size_t kLongestJoinedRun = 64;

    WrapLayout(const TextStorage &text, ClusterWidths &widths);

    // The width lines wrap at and the distance between tab stops, in the
    // view's units; lays everything out again.
    void SetWidth(double width, double tabDistance);
    double Width() const { return width_; }
    double TabDistance() const { return tabDistance_; }
    // The whole text (or the font) changed: lays everything out again.
    // Asks for no memory, so that it can follow a failed edit.
    void Reset() noexcept;
    // text[position, position + removed) was replaced by inserted units.
    void Edited(std::size_t position, std::size_t removed, std::size_t inserted);

    // True once every line is known.
    bool Done() const { return done_; }
    // Lays out about units more of the text; returns Done().
    bool LayOutMore(std::size_t units);
    void LayOutAll();

    // Lines known so far (all of them once Done()).
    std::size_t KnownLines() const { return done_ ? lines_.size() : lines_.size() - 1; }
    // All lines when done, otherwise a guess from the part laid out.
    std::size_t EstimatedLines() const;
    std::size_t LineCount();

    // These lay out as far as they need to.
    // True if the text has a line with this index.
    bool HasLine(std::size_t line);
    std::size_t LineStartOf(std::size_t line);
    // Where the next line starts, or the text's end.
    std::size_t LineLimit(std::size_t line);
    // Where the line's characters end: before its line break, if it has one.
    std::size_t LineEnd(std::size_t line);
    // The line position is on; at the end of a wrapped line the next one.
    std::size_t LineOf(std::size_t position);
    // The line's characters, without its line break.
    std::u16string LineText(std::size_t line);
    // Where the line starts and the line-break rules' memory there.
    const LineStart &StartOf(std::size_t line);

    // Runs of plain units (letters, digits, spaces, ideographs …) are laid
    // out a unit at a time, past the grapheme walker, unless this is turned
    // off, so that tests can hold the fast way to the general one; lays
    // everything out again.
    void SetFastRuns(bool on);

private:
    void EnsureLine(std::size_t line);
    bool Step();
    LineStart LayOutLine(const LineStart &from, bool &endsText);
    void EnsureWindow(std::size_t from, std::size_t to);

    const TextStorage &text_;
    ClusterWidths &widths_;
    double width_ = 1;
    double tabDistance_ = 64;
    bool fastRuns_ = true;

    // Line starts; while !done_ the last one is the next line to lay out.
    std::vector<LineStart> lines_;
    bool done_ = false;

    // A copy of the part of the text being laid out.
    std::u16string window_;
    std::size_t windowBase_ = 0;
};

// True for code points of the scripts whose letters join or reorder across
// clusters (Arabic, Syriac, N'Ko, Mongolian, the Indic scripts, Thai, Lao,
// Tibetan, Myanmar, Khmer): their words are measured whole.
bool IsJoiningScript(char32_t code);

} // namespace varnelo::textbox
