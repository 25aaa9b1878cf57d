#include "winui/LineLayout.h"

#include <algorithm>
#include <chrono>

namespace varnelo::win {
namespace {

// Break flags are found in blocks of this many units; a block is the unit of
// work the two layout threads share.
constexpr std::size_t kBlock = 4096;
// Line starts per page.
constexpr std::size_t kPage = 4096;
// Up to this much text is laid out on the caller's thread, at once; of a
// longer one, this many lines.
constexpr std::size_t kLayoutHere = 1 << 16;
constexpr std::size_t kLinesHere = 128;
// How often the window hears about progress.
constexpr long long kProgressEveryMs = 40;

bool IsLineBreak(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

// Spaces at the end of a line may stand past its edge.
bool Hangs(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// A steady clock, so that setting the system's time neither holds progress reports back nor
// hurries them.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Bit(const std::vector<std::uint64_t> &bits, std::size_t at)
{
    return (bits[at / 64] >> (at % 64) & 1) != 0;
}

// The 64 bits of old that start at bit from (bits past its end read as 0).
std::uint64_t BitsAt(const std::vector<std::uint64_t> &old, std::size_t from)
{
    const std::size_t word = from / 64;
    const unsigned shift = static_cast<unsigned>(from % 64);
    const std::uint64_t low = word < old.size() ? old[word] : 0;
    // A shift by 64 is undefined, so an aligned start must not reach the join below. From bit 70,
    // the join takes 58 bits of word 1 and the low 6 of word 2.
    if (shift == 0)
        return low;
    const std::uint64_t high = word + 1 < old.size() ? old[word + 1] : 0;
    return low >> shift | high << (64 - shift);
}

// moved becomes old with the bits from `to` on moved by delta positions, sized
// for size positions. What lies between the edit's start and its new end is left as it
// was: it is found again anyway.
void ShiftTail(const std::vector<std::uint64_t> &old, std::size_t to, std::ptrdiff_t delta,
               std::size_t size, std::vector<std::uint64_t> &moved)
{
    moved.resize(size / 64 + 1);
    const std::size_t newTo = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(to) + delta);
    for (std::size_t word = 0; word < moved.size(); ++word) {
        const std::size_t first = word * 64;
        const std::uint64_t kept = word < old.size() ? old[word] : 0;
        if (first + 64 <= newTo) {
            moved[word] = kept;
        } else if (first >= newTo) {
            moved[word] = BitsAt(old, first - newTo + to);
        } else {
            // The word that newTo falls into gets both parts. With to = 70 and delta = 2, newTo is
            // 72: in word 1 skip is 8, bits 64 to 71 stay and old bit 70 lands on 72; word 2 reads
            // on from old bit 126.
            const unsigned skip = static_cast<unsigned>(newTo - first);
            const std::uint64_t low = (std::uint64_t{1} << skip) - 1;
            moved[word] = (kept & low) | BitsAt(old, to) << skip;
        }
    }
}

} // namespace

// -1 marks a unit not measured yet. Measured widths are raised to at least 0, so a negative one
// can't pass for a gap. CR and LF start at 0 and are therefore not measured.
AdvanceCache::AdvanceCache(std::function<int(std::u16string_view)> measure)
    : measure_(std::move(measure)), bmp_(0x10000, -1)
{
    bmp_[u'\r'] = 0;
    bmp_[u'\n'] = 0;
}

// Measures each new character once: a surrogate pair under its code point, anything else, a lone
// surrogate included, under its unit. Called only between Stop and Start, as the layout threads
// look widths up while they run.
void AdvanceCache::MeasureMissing(std::u16string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // A pair first: its high half may have been measured alone before.
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] < 0xE000) {
            const char32_t code = CodePoint(unit, text[at + 1]);
            if (!astral_.contains(code))
                astral_.emplace(code, std::max(0, measure_(text.substr(at, 2))));
            ++at;
            continue;
        }
        if (bmp_[unit] < 0)
            bmp_[unit] = std::max(0, measure_(text.substr(at, 1)));
    }
}

void AdvanceCache::Clear()
{
    std::fill(bmp_.begin(), bmp_.end(), -1);
    bmp_[u'\r'] = 0;
    bmp_[u'\n'] = 0;
    astral_.clear();
}

LineLayout::LineLayout(BreakFinder finder, AdvanceCache &advances)
    : finder_(std::move(finder)), advances_(advances)
{
    SetText({});
}

LineLayout::~LineLayout()
{
    Stop();
}

void LineLayout::SetThreadStart(std::function<void()> callback)
{
    Stop();
    threadStart_ = std::move(callback);
    Start(0);
}

// The callback runs on the worker thread. It must not wait for the thread that changes the layout,
// which may be in Stop, joining the worker.
void LineLayout::SetProgressCallback(std::function<void()> callback)
{
    Stop();
    progress_ = std::move(callback);
    Start(0);
}

void LineLayout::SetWidth(int width, int tabWidth)
{
    if (width == width_ && tabWidth == tabWidth_)
        return;
    Stop();
    width_ = std::max(1, width);
    tabWidth_ = std::max(1, tabWidth);
    Start(0);
}

void LineLayout::Remeasure()
{
    Stop(); // the layout threads read the advances
    advances_.Clear();
    advances_.MeasureMissing(text_);
    Start(0);
}

void LineLayout::SetText(std::u16string text)
{
    Stop();
    text_ = std::move(text);
    advances_.MeasureMissing(text_);
    softBreak_.assign(text_.size() / 64 + 1, 0);
    charStop_.assign(text_.size() / 64 + 1, 0);
    blockCount_ = (text_.size() + kBlock - 1) / kBlock;
    blockState_ = std::make_unique<std::atomic<std::uint8_t>[]>(blockCount_);
    for (std::size_t block = 0; block < blockCount_; ++block)
        blockState_[block].store(0, std::memory_order_relaxed);
    Start(0);
}

// Keeps what the edit can't reach: the lines up to restartLine, and the flags outside the edit and
// its context, moved to their new places. The bounds are clamped, so a range past the end becomes
// an empty one at the end.
void LineLayout::Replace(std::size_t from, std::size_t to, std::u16string_view with)
{
    Stop();
    const std::size_t oldSize = text_.size();
    to = std::min(to, oldSize);
    from = std::min(from, to);
    // Lines end where the chunk after them no longer fits, and break flags
    // change up to kBreakContext before the edit: the line before the one
    // holding that point is the first that may change.
    const std::size_t firstChanged = from > kBreakContext ? from - kBreakContext : 0;
    const std::size_t line = KnownLineOf(firstChanged);
    const std::size_t restartLine = line > 0 ? line - 1 : 0;

    text_.replace(from, to - from, with);
    // A character beside the edit may have become one with it (the two halves
    // of a pair typed one after the other).
    advances_.MeasureMissing(
        std::u16string_view(text_).substr(from > 0 ? from - 1 : 0, with.size() + 2));
    const std::size_t size = text_.size();
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
    // Into memory the last edit used: fresh pages cost more than the copy.
    ShiftTail(softBreak_, to, delta, size, spareBits_);
    softBreak_.swap(spareBits_);
    ShiftTail(charStop_, to, delta, size, spareBits_);
    charStop_.swap(spareBits_);

    // A block stays final when it lies wholly outside the edit and its
    // context and every block its flags came from was final.
    const std::size_t dirtyFrom = firstChanged;
    const std::size_t dirtyTo = from + with.size() + kBreakContext;
    const std::size_t newCount = (size + kBlock - 1) / kBlock;
    auto states = std::make_unique<std::atomic<std::uint8_t>[]>(newCount);
    // A moved block may draw on two old ones. After 10 units are inserted near the start, a block
    // covering 4096 to 8191 holds the flags of old 4086 to 8181, so old blocks 0 and 1 must both
    // have been final.
    auto wasFinal = [&](std::size_t oldFirst, std::size_t oldLast) {
        for (std::size_t block = oldFirst / kBlock; block <= oldLast / kBlock; ++block) {
            if (block >= blockCount_ || blockState_[block].load() != 2)
                return false;
        }
        return true;
    };
    for (std::size_t block = 0; block < newCount; ++block) {
        const std::size_t first = block * kBlock;
        // newCount is rounded up, so each block holds at least one unit and last never falls below
        // first.
        const std::size_t last = std::min(size, first + kBlock) - 1;
        bool final = false;
        if (last < dirtyFrom)
            final = wasFinal(first, last);
        else if (first >= dirtyTo)
            final = wasFinal(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first) - delta),
                             static_cast<std::size_t>(static_cast<std::ptrdiff_t>(last) - delta));
        states[block].store(final ? 2 : 0, std::memory_order_relaxed);
    }
    blockState_ = std::move(states);
    blockCount_ = newCount;
    Start(restartLine);
}

// Ends both threads; the text, flags, pages and callbacks may change only after it. A claimed
// block is always finished before its thread ends, so after the joins each block is either
// untouched or final.
void LineLayout::Stop()
{
    waiting_ = false;
    stop_.store(true);
    {
        // Taking the mutex for a moment closes a gap: a thread in a wait has either seen stop_
        // already or is asleep by now, so the notification reaches it.
        const std::lock_guard<std::mutex> lock(mutex_);
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
    if (helper_.joinable())
        helper_.join();
    // Run tests stop_ on the caller's thread too, so it must be false again before the next Start.
    stop_.store(false);
    // Lines pushed since the last Publish count as well, so that Replace can restart as late as
    // possible.
    known_.store(pending_, std::memory_order_release);
}

// A binary search over the known starts, which rise strictly from 0. The start of low stays at or
// before position throughout; for a position beyond the known part, the result is just the last
// known line.
std::size_t LineLayout::KnownLineOf(std::size_t position) const
{
    std::size_t low = 0, high = std::max<std::size_t>(KnownLines(), 1); // in [low, high)
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (LineSlotValue(middle) <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

// Needs the threads stopped and, unless restartLine is 0, its start already stored. A text of n
// units has at most n + 1 lines; pages_ is sized for that here, so it doesn't move while one
// thread adds lines and another reads them.
void LineLayout::Start(std::size_t restartLine)
{
    const std::size_t size = text_.size();
    pages_.resize((size + 1) / kPage + 2);
    restartPosition_ = restartLine == 0 ? 0 : LineSlotValue(restartLine);
    LineSlot(restartLine) = restartPosition_;
    pending_ = restartLine + 1;
    processed_ = restartPosition_;
    publishedProcessed_.store(processed_);
    known_.store(pending_, std::memory_order_release);
    done_.store(false, std::memory_order_release);
    lastPublish_ = 0;
    // A short text, and the first lines of a long one, are laid out here: the
    // box can then be drawn at once, however busy the machine is.
    here_ = true;
    // What counts is the text left, not the whole: in a text of a million units, 50,000 from the
    // restart on are laid out here to the end, while 70,000 stop after some 128 lines.
    Run(size - restartPosition_ <= kLayoutHere ? SIZE_MAX : pending_ + kLinesHere);
    here_ = false;
    if (Done())
        return;
    // Any line start will do to go on from: what follows it depends on nothing before.
    const std::size_t resumeLine = pending_ - 1;
    restartPosition_ = LineSlotValue(resumeLine);
    pending_ = resumeLine + 1;
    known_.store(pending_, std::memory_order_release);
    // The rest waits for Continue, so that the first lines can be drawn
    // before the layout threads take the processors.
    waiting_ = true;
}

// Starts the threads for what Start left over, at most once per Start. It is const because queries
// call it. The helper runs only where more than one processor is reported.
void LineLayout::Continue() const
{
    if (!waiting_)
        return;
    waiting_ = false;
    auto *self = const_cast<LineLayout *>(this);
    worker_ = std::thread([self] {
        if (self->threadStart_)
            self->threadStart_();
        self->Run(SIZE_MAX);
    });
    if (std::thread::hardware_concurrency() > 1)
        helper_ = std::thread([self] {
            if (self->threadStart_)
                self->threadStart_();
            self->HelpWithBreaks();
        });
}

std::size_t &LineLayout::LineSlot(std::size_t line)
{
    std::unique_ptr<std::size_t[]> &page = pages_[line / kPage];
    if (!page)
        page = std::make_unique<std::size_t[]>(kPage);
    return page[line % kPage];
}

std::size_t LineLayout::LineSlotValue(std::size_t line) const
{
    return pages_[line / kPage][line % kPage];
}

void LineLayout::PushLine(std::size_t start)
{
    LineSlot(pending_) = start;
    ++pending_;
}

// known_ is raised after the line starts are written, so the count never covers an empty slot.
// Reports are at least kProgressEveryMs apart, except for the first after a Start and the forced
// one at the end.
void LineLayout::Publish(bool force)
{
    known_.store(pending_, std::memory_order_release);
    publishedProcessed_.store(processed_, std::memory_order_relaxed);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
    }
    changed_.notify_all();
    if (!progress_ || here_)
        return;
    const long long now = NowMs();
    if (force || lastPublish_ == 0 || now - lastPublish_ >= kProgressEveryMs) {
        lastPublish_ = now;
        progress_();
    }
}

// State 0 is unclaimed, 1 claimed, 2 final. The exchange lets one thread claim a block, and on
// failure leaves the state it found in expected. False means not final: at once without wait,
// otherwise only when the layout is being stopped.
bool LineLayout::ComputeBlock(std::size_t block, bool wait)
{
    std::uint8_t expected = 0;
    if (blockState_[block].compare_exchange_strong(expected, 1)) {
        // A block of 4096 units is exactly 64 words of flags, so no two blocks share a word and
        // both threads can write at once.
        const std::size_t from = block * kBlock;
        const std::size_t to = std::min(text_.size(), from + kBlock);
        // The block's words are this thread's alone: clear them, then find.
        for (std::size_t at = from; at < to; at += 64) {
            softBreak_[at / 64] = 0;
            charStop_[at / 64] = 0;
        }
        finder_(text_, from, to, softBreak_.data(), charStop_.data());
        blockState_[block].store(2, std::memory_order_release);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
        }
        changed_.notify_all();
        return true;
    }
    if (expected == 2)
        return true;
    if (!wait)
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return blockState_[block].load() == 2 || stop_.load(); });
    return blockState_[block].load() == 2;
}

// Begins one block after the one the worker needs first, and passes over blocks already claimed
// instead of waiting for them.
void LineLayout::HelpWithBreaks()
{
    for (std::size_t block = restartPosition_ / kBlock + 1; block < blockCount_; ++block) {
        if (stop_.load(std::memory_order_relaxed))
            return;
        ComputeBlock(block, false);
    }
}

// readyUntil is the first position whose flags this run hasn't secured. From 5000, block 1 is
// asked for and readyUntil goes to 8192, or to the text's end if that is nearer. position must lie
// inside the text, as there may be no block beyond it.
void LineLayout::EnsureFlags(std::size_t position, std::size_t &readyUntil)
{
    while (position >= readyUntil) {
        const std::size_t block = readyUntil / kBlock;
        if (!ComputeBlock(block, true))
            return; // stopped
        readyUntil = std::min(text_.size(), (block + 1) * kBlock);
        Publish(false);
    }
}

// A tab reaches the next multiple of tabWidth_: with 32, a tab at x = 50 is 14 wide and one at x =
// 64 the full 32. A width that includes tabs therefore holds only for the x it was measured at.
int LineLayout::Advance(std::size_t at, std::size_t &length, int x) const
{
    if (text_[at] == u'\t') {
        length = 1;
        return tabWidth_ - x % tabWidth_;
    }
    return advances_.At(text_, at, length);
}

// Fills each line with as many chunks as fit, until the text ends, untilLines is reached or stop_
// is set. Only the text's end sets done_; after an early return the last line pushed is still
// open, and Start goes on from its beginning.
void LineLayout::Run(std::size_t untilLines)
{
    const std::u16string_view text = text_;
    const std::size_t size = text.size();
    std::size_t readyUntil = restartPosition_;
    std::size_t position = restartPosition_;
    std::size_t lineStart = position;
    int x = 0; // of what the line holds so far, its trailing spaces included
    auto newLine = [&](std::size_t start) {
        PushLine(start);
        lineStart = start;
        processed_ = start;
    };
    // The chunk from `from` up to the next break opportunity, placed at x.
    struct Chunk {
        std::size_t end;
        int full, ink;
        bool hasTab;
    };
    // full includes trailing spaces, ink doesn't, and ink decides whether the chunk fits. With a
    // width of 100 and x = 90, a chunk of full 15 and ink 10 stays; x becomes 105, so the next
    // chunk starts a new line.
    auto measure = [&](std::size_t from, int at) {
        Chunk chunk{from, 0, 0, false};
        do {
            EnsureFlags(chunk.end, readyUntil);
            const char16_t unit = text[chunk.end];
            if (IsLineBreak(unit))
                break;
            std::size_t length = 1;
            chunk.full += Advance(chunk.end, length, at + chunk.full);
            chunk.hasTab = chunk.hasTab || unit == u'\t';
            if (!Hangs(unit))
                chunk.ink = chunk.full;
            chunk.end += length;
            if (chunk.end < size)
                EnsureFlags(chunk.end, readyUntil);
        } while (chunk.end < size && !Bit(softBreak_, chunk.end));
        return chunk;
    };

    while (position < size) {
        if (stop_.load(std::memory_order_relaxed) || pending_ >= untilLines)
            return;
        const char16_t unit = text[position];
        if (IsLineBreak(unit)) {
            // CR LF is one break. A break opens a line even at the text's end: three units ending
            // in LF leave an empty last line that starts at 3.
            position += unit == u'\r' && position + 1 < size && text[position + 1] == u'\n' ? 2 : 1;
            newLine(position);
            x = 0;
            continue;
        }
        Chunk chunk = measure(position, x);
        if (position != lineStart && x + chunk.ink > width_) {
            newLine(position); // the chunk moves whole to the next line
            x = 0;
            if (chunk.hasTab)
                chunk = measure(position, 0);
        }
        if (x + chunk.ink <= width_) {
            x += chunk.full;
            position = chunk.end;
            continue;
        }
        // Wider than a whole line: cut where the line is full, between characters.
        for (std::size_t at = position; at < chunk.end;) {
            std::size_t next = at;
            int advance = 0;
            // Units are added up to the next character stop first, so that a cut never falls
            // inside a character.
            do {
                std::size_t length = 1;
                advance += Advance(next, length, x + advance);
                next += length;
            } while (next < chunk.end && !Bit(charStop_, next));
            // Requiring at > lineStart puts at least one character on each line, so even a width
            // of 1 gets on. Spaces and tabs open no line here; they hang past the edge.
            if (at > lineStart && !Hangs(text[at]) && x + advance > width_) {
                newLine(at);
                x = 0;
                if (text[at] == u'\t') {
                    std::size_t length = 1;
                    advance = Advance(at, length, 0);
                }
            }
            x += advance;
            at = next;
        }
        position = chunk.end;
    }
    processed_ = size;
    done_.store(true, std::memory_order_release);
    Publish(true);
}

// Projects the lines per unit so far onto the whole text: 256 lines in 8192 units of 131072 give
// 4096 + 1. The result is never below the known count.
std::size_t LineLayout::EstimatedLines() const
{
    const std::size_t known = KnownLines();
    if (Done())
        return known;
    const std::size_t processed = publishedProcessed_.load(std::memory_order_relaxed);
    if (processed == 0)
        return std::max<std::size_t>(known, 1);
    const double perUnit = static_cast<double>(known) / static_cast<double>(processed);
    return std::max(known, static_cast<std::size_t>(perUnit * static_cast<double>(Size())) + 1);
}

void LineLayout::WaitForLines(std::size_t count) const
{
    if (KnownLines() >= count || Done())
        return;
    // Without this the rest might never have been started, and nothing would end the wait. A count
    // beyond the last line is ended by Done.
    Continue();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return KnownLines() >= count || Done(); });
}

void LineLayout::WaitUntilDone() const
{
    if (Done())
        return;
    Continue();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return Done(); });
}

std::size_t LineLayout::LineCount() const
{
    WaitUntilDone();
    return KnownLines();
}

std::size_t LineLayout::LineStart(std::size_t line) const
{
    WaitForLines(line + 1);
    if (line >= KnownLines())
        return text_.size();
    return LineSlotValue(line);
}

// Waits for two lines more than the index, since a line ends where the next one starts. The line
// break is left out, trailing spaces are not: a line of "ab" and CR LF ends at 2.
std::size_t LineLayout::LineEnd(std::size_t line) const
{
    WaitForLines(line + 2);
    std::size_t end = line + 1 < KnownLines() ? LineSlotValue(line + 1) : text_.size();
    if (end > LineStart(line) && text_[end - 1] == u'\n')
        --end;
    if (end > LineStart(line) && text_[end - 1] == u'\r')
        --end;
    return end;
}

std::size_t LineLayout::LineOf(std::size_t position, bool atEnd) const
{
    // Enough lines to know the one after position's line, or all of them.
    std::size_t known = KnownLines();
    while (!Done() && LineSlotValue(known - 1) <= position) {
        WaitForLines(known + 1);
        known = KnownLines();
    }
    const std::size_t low = KnownLineOf(position);
    // Where a line wraps without a line break, one position is both the end of a line and the
    // start of the next; atEnd picks the earlier. After a line break the two differ, as LineEnd
    // stops before it.
    if (atEnd && low > 0 && LineSlotValue(low) == position && LineEnd(low - 1) == position)
        return low - 1;
    return low;
}

// Added up from the line's start, because a tab's width depends on everything before it.
int LineLayout::XOf(std::size_t line, std::size_t position) const
{
    int x = 0;
    for (std::size_t at = LineStart(line); at < position && at < text_.size();) {
        std::size_t length = 1;
        x += Advance(at, length, x);
        at += length;
    }
    return x;
}

std::size_t LineLayout::PositionAt(std::size_t line, int x) const
{
    const std::size_t end = LineEnd(line);
    int left = 0;
    for (std::size_t at = LineStart(line); at < end;) {
        const std::size_t next = std::min(end, NextStop(at));
        int advance = 0;
        for (std::size_t unit = at; unit < next;) {
            std::size_t length = 1;
            advance += Advance(unit, length, left + advance);
            unit += length;
        }
        // The nearer edge wins, with the half rounded up: for a character 7 wide at left = 20, x
        // up to 23 gives its start and 24 its end.
        if (x < left + advance / 2 + advance % 2)
            return at;
        left += advance;
        at = next;
    }
    return end;
}

// One entry per unit; a character of several units has its whole width on the first and 0 on the
// others, so the entries add up to the line's width.
void LineLayout::LineAdvances(std::size_t line, std::vector<int> &advances) const
{
    const std::size_t start = LineStart(line);
    const std::size_t end = LineEnd(line);
    advances.assign(end - start, 0);
    int x = 0;
    for (std::size_t at = start; at < end;) {
        std::size_t length = 1;
        const int advance = Advance(at, length, x);
        advances[at - start] = advance;
        x += advance;
        at += length;
    }
}

bool LineLayout::IsSoftBreak(std::size_t position) const
{
    if (position == 0 || position >= text_.size())
        return true;
    // Called for its wait, not its result: it lets the layout get past position before the flag is
    // read.
    LineOf(position);
    return Bit(softBreak_, position);
}

bool LineLayout::IsCharStop(std::size_t position) const
{
    if (position == 0 || position >= text_.size())
        return true;
    LineOf(position);
    return Bit(charStop_, position);
}

// CR LF is one step, a line break always ends one, and a surrogate pair is never split, whatever
// the flags say.
std::size_t LineLayout::NextStop(std::size_t position) const
{
    const std::size_t size = text_.size();
    if (position >= size)
        return size;
    if (text_[position] == u'\r' && position + 1 < size && text_[position + 1] == u'\n')
        return position + 2;
    std::size_t next = position + 1;
    while (next < size && !IsLineBreak(text_[next]) && !IsLineBreak(text_[next - 1]) &&
           (!IsCharStop(next) || (text_[next] >= 0xDC00 && text_[next] < 0xE000 &&
                                  text_[next - 1] >= 0xD800 && text_[next - 1] < 0xDC00)))
        ++next;
    return next;
}

// The mirror of NextStop, by the same rules: just after CR LF it goes back 2. A position past the
// end gives the end.
std::size_t LineLayout::PreviousStop(std::size_t position) const
{
    if (position == 0)
        return 0;
    if (position > text_.size())
        return text_.size();
    if (position >= 2 && text_[position - 1] == u'\n' && text_[position - 2] == u'\r')
        return position - 2;
    std::size_t previous = position - 1;
    while (
        previous > 0 && !IsLineBreak(text_[previous]) && !IsLineBreak(text_[previous - 1]) &&
        (!IsCharStop(previous) || (text_[previous] >= 0xDC00 && text_[previous] < 0xE000 &&
                                   text_[previous - 1] >= 0xD800 && text_[previous - 1] < 0xDC00)))
        --previous;
    return previous;
}

} // namespace varnelo::win
