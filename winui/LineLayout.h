// Where a text wraps in a box of a given width, worked out without a window:
// break opportunities come from a finder (Uniscribe in the program, anything
// in a test), advances from a per-character cache. A long text is laid out by
// a background thread block by block, so the first lines are there long before
// the last, and an edit lays out again only from the line before it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace varnelo::win {

// How far a break finder may look on either side of the range it is given:
// an edit finds the breaks again this far around it.
inline constexpr std::size_t kBreakContext = 256;

// Sets, for every position p in [from, to), bit p of softBreak when a line may
// break before p and bit p of charStop when a line may be cut before p (not
// inside a character). from is a multiple of 64; to is one too or the text's
// end. Called from several threads at once, for disjoint ranges.
using BreakFinder = std::function<void(std::u16string_view text, std::size_t from, std::size_t to,
                                       std::uint64_t *softBreak, std::uint64_t *charStop)>;

// The advance of every character, measured once per distinct character: a long
// text repeats few of them.
class AdvanceCache {
public:
    // measure gets one character (one or two UTF-16 units) and returns its advance.
    explicit AdvanceCache(std::function<int(std::u16string_view)> measure);

    // Measures the characters of text that are not known yet. Not while a layout runs.
    void MeasureMissing(std::u16string_view text);
    // Forgets every advance (another font).
    void Clear();

    // The advance of the character at text[at] and the number of units it takes.
    // Line breaks and the low half of a pair take nothing.
    int At(std::u16string_view text, std::size_t at, std::size_t &length) const
    {
        const char16_t unit = text[at];
        length = 1;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] < 0xE000) {
            length = 2;
            const auto found = astral_.find(CodePoint(unit, text[at + 1]));
            return found == astral_.end() ? 0 : found->second;
        }
        return bmp_[unit];
    }

private:
    static char32_t CodePoint(char16_t high, char16_t low)
    {
        return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }

    std::function<int(std::u16string_view)> measure_;
    std::vector<int> bmp_;
    std::unordered_map<char32_t, int> astral_;
};

class LineLayout {
public:
    LineLayout(BreakFinder finder, AdvanceCache &advances);
    ~LineLayout();
    LineLayout(const LineLayout &) = delete;
    LineLayout &operator=(const LineLayout &) = delete;

    // Called from the layout thread when more lines are known or all are; it
    // should only post a note to the window's own thread.
    void SetProgressCallback(std::function<void()> callback);

    // Called first on every layout thread (to lower its priority, say).
    void SetThreadStart(std::function<void()> callback);
    // Starts the layout threads for what a change left to lay out; waiting for
    // lines starts them too. Until then only the first lines after the change
    // are known.
    void Continue() const;
    bool Waiting() const { return waiting_; }

    // The box: text width in pixels and the distance between tab stops.
    void SetWidth(int width, int tabWidth);
    // Measures every character again (another font) and lays everything out again.
    void Remeasure();

    const std::u16string &Text() const { return text_; }
    std::size_t Size() const { return text_.size(); }
    void SetText(std::u16string text);
    // Replaces text[from, to) with with; the lines before the edited one stay.
    void Replace(std::size_t from, std::size_t to, std::u16string_view with);

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Lines whose start is known; each but the last of them also has its end.
    std::size_t KnownLines() const { return known_.load(std::memory_order_acquire); }
    // All lines when done, otherwise a guess from the part laid out.
    std::size_t EstimatedLines() const;
    // Blocks until count lines are known, or all are.
    void WaitForLines(std::size_t count) const;
    void WaitUntilDone() const;

    // Waits when needed. A text always has at least one line.
    std::size_t LineCount() const;
    std::size_t LineStart(std::size_t line) const;
    // Where the line's characters end: before its line break, if it has one.
    std::size_t LineEnd(std::size_t line) const;
    // The line position is on: the one it starts, or the one it ends when it
    // ends a wrapped line and atEnd is set.
    std::size_t LineOf(std::size_t position, bool atEnd = false) const;

    // Positions within a line, in pixels from its left edge.
    int XOf(std::size_t line, std::size_t position) const;
    std::size_t PositionAt(std::size_t line, int x) const;
    // The advance of every unit of text[start, end) where the line starting at start has them.
    void LineAdvances(std::size_t line, std::vector<int> &advances) const;

    // Break flags (they are final once the line holding position is known).
    bool IsSoftBreak(std::size_t position) const;
    bool IsCharStop(std::size_t position) const;
    // The next and previous position a caret may stand at.
    std::size_t NextStop(std::size_t position) const;
    std::size_t PreviousStop(std::size_t position) const;

private:
    void Stop();
    void Start(std::size_t restartLine);
    void Run(std::size_t untilLines);
    void HelpWithBreaks();
    void EnsureFlags(std::size_t position, std::size_t &readyUntil);
    bool ComputeBlock(std::size_t block, bool wait);
    void PushLine(std::size_t start);
    void Publish(bool force);
    std::size_t KnownLineOf(std::size_t position) const;
    int Advance(std::size_t at, std::size_t &length, int x) const;
    std::size_t &LineSlot(std::size_t line);
    std::size_t LineSlotValue(std::size_t line) const;

    BreakFinder finder_;
    AdvanceCache &advances_;
    std::function<void()> progress_;
    std::function<void()> threadStart_;
    int width_ = 1;
    int tabWidth_ = 48;

    std::u16string text_;
    std::vector<std::uint64_t> softBreak_;
    std::vector<std::uint64_t> charStop_;
    std::vector<std::uint64_t> spareBits_;
    // Per block of break flags: 0 to compute, 1 being computed, 2 final.
    std::unique_ptr<std::atomic<std::uint8_t>[]> blockState_;
    std::size_t blockCount_ = 0;

    // Line starts in pages, so that the layout thread can add lines while the
    // window's thread reads the ones published before.
    std::vector<std::unique_ptr<std::size_t[]>> pages_;
    std::size_t pending_ = 0; // lines pushed by the layout thread
    std::atomic<std::size_t> known_{0};
    std::atomic<bool> done_{true};
    std::atomic<bool> stop_{false};
    std::size_t processed_ = 0; // text laid out, for the estimate
    std::atomic<std::size_t> publishedProcessed_{0};
    std::size_t restartPosition_ = 0;
    long long lastPublish_ = 0;
    bool here_ = false; // laying out on the caller's thread: nobody to tell

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Threads are started by the const waits, on the window's thread only.
    mutable bool waiting_ = false;
    mutable std::thread worker_;
    mutable std::thread helper_;
};

} // namespace varnelo::win
