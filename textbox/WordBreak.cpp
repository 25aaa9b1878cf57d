#include "textbox/WordBreak.h"

#include "interleave/Utf16.h"
#include "textbox/WordBreakData.h"

#include <algorithm>

namespace varnelo::textbox {
namespace {

// A code point's properties in one byte (WordBreakTables.py): the low five
// bits its Word_Break value, then Extended_Pictographic, a letter or
// number, White_Space.
using WordProperties = std::uint8_t;

enum WordBreakValue : std::uint8_t {
    kOther,
    kCr,
    kLf,
    kNewline,
    kExtend,
    kZwj,
    kRegionalIndicator,
    kFormat,
    kKatakana,
    kHebrewLetter,
    kALetter,
    kSingleQuote,
    kDoubleQuote,
    kMidNumLet,
    kMidLetter,
    kMidNum,
    kNumeric,
    kExtendNumLet,
    kWSegSpace,
    kNone, // before the start or after the end of the text (or of a piece)
};
static_assert(kNone == detail::kWordBreakValueCount, "the tables' values and these differ");

constexpr WordProperties kValueMask = 0x1F;
constexpr WordProperties kPictographic = 0x20;
constexpr WordProperties kLetterOrNumber = 0x40;
constexpr WordProperties kWhiteSpace = 0x80;

WordProperties PropertiesOf(char32_t code)
{
    return detail::kWordBreakBlocks[detail::kWordBreakBlockOf[code / detail::kWordBreakBlockSize]]
                                   [code % detail::kWordBreakBlockSize];
}

WordBreakValue ValueOf(WordProperties properties)
{
    return static_cast<WordBreakValue>(properties & kValueMask);
}

bool IsIgnored(WordBreakValue v) // WB4 skips these
{
    return v == kExtend || v == kFormat || v == kZwj;
}
bool IsNewline(WordBreakValue v)
{
    return v == kCr || v == kLf || v == kNewline;
}
bool IsAHLetter(WordBreakValue v)
{
    return v == kALetter || v == kHebrewLetter;
}
bool IsMidLetterQ(WordBreakValue v) // MidLetter | MidNumLetQ
{
    return v == kMidLetter || v == kMidNumLet || v == kSingleQuote;
}
bool IsMidNumQ(WordBreakValue v) // MidNum | MidNumLetQ
{
    return v == kMidNum || v == kMidNumLet || v == kSingleQuote;
}

// A code point that no rule joins to what follows it by looking further
// back: after it, the rules need nothing that precedes it.
bool IsHard(WordBreakValue v)
{
    return v == kOther || IsNewline(v) || v == kWSegSpace;
}

// The rules that join two neighbours as they are, before WB4 skips anything.
bool JoinsAsIs(WordProperties before, WordProperties after)
{
    const WordBreakValue a = ValueOf(before), b = ValueOf(after);
    return (a == kCr && b == kLf) ||                      // WB3
           (a == kZwj && (after & kPictographic) != 0) || // WB3c
           (a == kWSegSpace && b == kWSegSpace);          // WB3d
}

// The text as units, from a gap buffer or a view alike.
struct StorageUnits {
    const TextStorage &text;
    std::size_t Size() const { return text.Size(); }
    char16_t At(std::size_t at) const { return text.At(at); }
};
struct ViewUnits {
    std::u16string_view text;
    std::size_t Size() const { return text.size(); }
    char16_t At(std::size_t at) const { return text[at]; }
};

template <typename Units> bool SplitsPairAt(const Units &units, std::size_t at)
{
    return at > 0 && at < units.Size() && IsLowSurrogate(units.At(at)) &&
           IsHighSurrogate(units.At(at - 1));
}

// The code point that starts at at, and its length.
template <typename Units> char32_t CodeAt(const Units &units, std::size_t at, std::size_t &length)
{
    const char16_t unit = units.At(at);
    if (IsHighSurrogate(unit) && at + 1 < units.Size() && IsLowSurrogate(units.At(at + 1))) {
        length = 2;
        return CombineSurrogates(unit, units.At(at + 1));
    }
    length = 1;
    return unit;
}

// The code point that ends at at.
template <typename Units> char32_t CodeBefore(const Units &units, std::size_t at)
{
    const char16_t unit = units.At(at - 1);
    if (IsLowSurrogate(unit) && at >= 2 && IsHighSurrogate(units.At(at - 2)))
        return CombineSurrogates(units.At(at - 2), unit);
    return unit;
}

// A position where the search may start afresh: a boundary after which the
// rules need nothing that precedes it.
template <typename Units> bool IsRestart(const Units &units, std::size_t at)
{
    if (at == 0 || at >= units.Size() || SplitsPairAt(units, at))
        return false;
    std::size_t length = 0;
    const WordProperties here = PropertiesOf(CodeAt(units, at, length));
    return IsHard(ValueOf(here)) && !JoinsAsIs(PropertiesOf(CodeBefore(units, at)), here);
}

// Where cut n would fall: the first code point at or after n spans.
template <typename Units> std::size_t CutPosition(const Units &units, std::size_t n)
{
    const std::size_t at = n * kWordRestartSpan;
    return SplitsPairAt(units, at) ? at + 1 : at;
}

// True if a code point at at, after one at previous, crosses a cut that is
// made: one with no restart in the span before it (lastRestart being the
// last restart before at).
bool CrossesCut(std::size_t previous, std::size_t at, std::size_t lastRestart)
{
    const std::size_t n = at / kWordRestartSpan;
    return n >= 1 && n * kWordRestartSpan > previous && lastRestart <= (n - 1) * kWordRestartSpan;
}

// A boundary at or before position from which the rules may be run forward:
// the text's start, the last restart, or the last cut made. Looks back at
// most about two spans.
template <typename Units> std::size_t SafeStartBefore(const Units &units, std::size_t position)
{
    if (position == 0)
        return 0;
    std::size_t n = position / kWordRestartSpan;
    std::size_t cut = n >= 1 ? CutPosition(units, n) : 0;
    if (cut > position) {
        --n;
        cut = n >= 1 ? CutPosition(units, n) : 0;
    }
    // A restart after this keeps cut n from being made, or lies after it.
    const std::size_t floor = n >= 1 ? (n - 1) * kWordRestartSpan : 0;
    for (std::size_t at = position; at > floor; --at)
        if (IsRestart(units, at))
            return at;
    return cut;
}

// The rules run forward from a safe start, one code point at a time.
template <typename Units> class WordScanner {
public:
    WordScanner(const Units &units, std::size_t start)
        : units_(units), size_(units.Size()), position_(start), previousStart_(start),
          lastRestart_(IsRestart(units, start) ? start : 0)
    {
        if (position_ < size_)
            Take(); // a boundary before the first: the start itself
    }

    // The next boundary; the text's size at its end.
    std::size_t Next()
    {
        while (position_ < size_) {
            const std::size_t at = position_;
            if (Take())
                return at;
        }
        return size_;
    }

private:
    // Takes the code point at position_; true if a boundary comes before it.
    bool Take()
    {
        const std::size_t at = position_;
        std::size_t length = 0;
        const WordProperties here = PropertiesOf(CodeAt(units_, at, length));
        const WordBreakValue value = ValueOf(here);
        bool breaks = true; // WB1 at the start of the text (or of a piece)
        if (started_) {
            const bool restart = IsHard(value) && !JoinsAsIs(last_, here);
            if (restart)
                lastRestart_ = at;
            if (CrossesCut(previousStart_, at, lastRestart_))
                StartPiece();
            else
                breaks = BreaksBefore(here, at, at + length);
        }
        // WB4: marks, format characters and joiners belong to what precedes
        // them, unless that is the start or a line break.
        const bool ignored = IsIgnored(value) && effective_ != kNone && !IsNewline(ValueOf(last_));
        if (!ignored) {
            oddRegional_ =
                value == kRegionalIndicator && !(effective_ == kRegionalIndicator && oddRegional_);
            beforeEffective_ = effective_;
            effective_ = value;
        }
        last_ = here;
        started_ = true;
        previousStart_ = at;
        position_ = at + length;
        return breaks;
    }

    void StartPiece()
    {
        effective_ = beforeEffective_ = kNone;
        oddRegional_ = false;
    }

    // The rules between the code points taken so far and the one with these
    // properties at at, whose next code point starts at next.
    bool BreaksBefore(WordProperties here, std::size_t at, std::size_t next) const
    {
        const WordBreakValue a = ValueOf(last_), b = ValueOf(here);
        if (a == kCr && b == kLf)
            return false; // WB3
        if (IsNewline(a) || IsNewline(b))
            return true; // WB3a, WB3b
        if (JoinsAsIs(last_, here))
            return false; // WB3c, WB3d
        if (IsIgnored(b))
            return false; // WB4
        const WordBreakValue l1 = effective_, l2 = beforeEffective_;
        if (IsAHLetter(l1) && IsAHLetter(b))
            return false; // WB5
        if (IsAHLetter(l1) && IsMidLetterQ(b) && IsAHLetter(EffectiveAfter(at, next)))
            return false; // WB6
        if (IsAHLetter(l2) && IsMidLetterQ(l1) && IsAHLetter(b))
            return false; // WB7
        if (l1 == kHebrewLetter && b == kSingleQuote)
            return false; // WB7a
        if (l1 == kHebrewLetter && b == kDoubleQuote && EffectiveAfter(at, next) == kHebrewLetter)
            return false; // WB7b
        if (l2 == kHebrewLetter && l1 == kDoubleQuote && b == kHebrewLetter)
            return false; // WB7c
        if ((l1 == kNumeric || IsAHLetter(l1)) && (b == kNumeric || IsAHLetter(b)))
            return false; // WB8, WB9, WB10
        if (l2 == kNumeric && IsMidNumQ(l1) && b == kNumeric)
            return false; // WB11
        if (l1 == kNumeric && IsMidNumQ(b) && EffectiveAfter(at, next) == kNumeric)
            return false; // WB12
        if (l1 == kKatakana && b == kKatakana)
            return false; // WB13
        if ((IsAHLetter(l1) || l1 == kNumeric || l1 == kKatakana || l1 == kExtendNumLet) &&
            b == kExtendNumLet)
            return false; // WB13a
        if (l1 == kExtendNumLet && (IsAHLetter(b) || b == kNumeric || b == kKatakana))
            return false; // WB13b
        if (l1 == kRegionalIndicator && b == kRegionalIndicator && oddRegional_)
            return false; // WB15, WB16
        return true;      // WB999
    }

    // The value of the first code point from at on (after the one at
    // previous) that WB4 does not skip, in the same piece; kNone if there is
    // none. Only a character of the Mid or quote kinds looks ahead, and what
    // it skips is no restart.
    WordBreakValue EffectiveAfter(std::size_t previous, std::size_t at) const
    {
        while (at < size_) {
            if (CrossesCut(previous, at, lastRestart_))
                return kNone;
            std::size_t length = 0;
            const WordBreakValue value = ValueOf(PropertiesOf(CodeAt(units_, at, length)));
            if (!IsIgnored(value))
                return value;
            previous = at;
            at += length;
        }
        return kNone;
    }

    const Units &units_;
    std::size_t size_;
    std::size_t position_;      // of the next code point to take
    std::size_t previousStart_; // of the last code point taken
    std::size_t lastRestart_;
    WordProperties last_ = 0; // the last code point taken, as it is
    WordBreakValue effective_ = kNone;
    WordBreakValue beforeEffective_ = kNone;
    bool oddRegional_ = false; // an odd run of regional indicators ends at effective_
    bool started_ = false;
};

template <typename Units> std::size_t NextBoundaryOf(const Units &units, std::size_t position)
{
    if (position >= units.Size())
        return units.Size();
    WordScanner scanner(units, SafeStartBefore(units, position));
    for (;;)
        if (const std::size_t boundary = scanner.Next(); boundary > position)
            return boundary;
}

template <typename Units> std::size_t PreviousBoundaryOf(const Units &units, std::size_t position)
{
    position = std::min(position, units.Size());
    if (position == 0)
        return 0;
    std::size_t last = SafeStartBefore(units, position - 1);
    WordScanner scanner(units, last);
    for (;;) {
        const std::size_t boundary = scanner.Next();
        if (boundary >= position)
            return last;
        last = boundary;
    }
}

template <typename Units> bool IsBoundaryOf(const Units &units, std::size_t position)
{
    if (position == 0 || position >= units.Size())
        return true;
    if (SplitsPairAt(units, position))
        return false;
    const std::size_t start = SafeStartBefore(units, position);
    if (start == position)
        return true;
    WordScanner scanner(units, start);
    std::size_t boundary = start;
    while (boundary < position)
        boundary = scanner.Next();
    return boundary == position;
}

template <typename Units> bool StartsWithSpace(const Units &units, std::size_t at)
{
    std::size_t length = 0;
    return at < units.Size() && (PropertiesOf(CodeAt(units, at, length)) & kWhiteSpace) != 0;
}

template <typename Units> WordKind KindOf(const Units &units, std::size_t from, std::size_t to)
{
    if (StartsWithSpace(units, from))
        return WordKind::Space;
    for (std::size_t at = from, length = 0; at < to; at += length)
        if ((PropertiesOf(CodeAt(units, at, length)) & kLetterOrNumber) != 0)
            return WordKind::Word;
    return WordKind::Other;
}

template <typename Units> WordSegment SegmentOf(const Units &units, std::size_t position)
{
    const std::size_t size = units.Size();
    if (position >= size)
        return {size, size, WordKind::Space};
    std::size_t from = SafeStartBefore(units, position);
    WordScanner scanner(units, from);
    std::size_t to = scanner.Next();
    while (to <= position) {
        from = to;
        to = scanner.Next();
    }
    return {from, to, KindOf(units, from, to)};
}

template <typename Units> std::size_t NextStartOf(const Units &units, std::size_t position)
{
    const std::size_t size = units.Size();
    if (position >= size)
        return size;
    WordScanner scanner(units, SafeStartBefore(units, position));
    std::size_t next = scanner.Next();
    while (next <= position)
        next = scanner.Next();
    while (next < size && next - position < kWordSkipLimit && StartsWithSpace(units, next))
        next = scanner.Next();
    return next;
}

template <typename Units> std::size_t PreviousStartOf(const Units &units, std::size_t position)
{
    position = std::min(position, units.Size());
    std::size_t at = position;
    while (at > 0 && position - at < kWordSkipLimit) {
        const std::size_t previous = PreviousBoundaryOf(units, at);
        if (!StartsWithSpace(units, previous))
            return previous;
        at = previous;
    }
    return at;
}

} // namespace

bool IsWordBoundary(const TextStorage &text, std::size_t position)
{
    return IsBoundaryOf(StorageUnits{text}, position);
}
bool IsWordBoundary(std::u16string_view text, std::size_t position)
{
    return IsBoundaryOf(ViewUnits{text}, position);
}

std::size_t NextWordBoundary(const TextStorage &text, std::size_t position)
{
    return NextBoundaryOf(StorageUnits{text}, position);
}
std::size_t NextWordBoundary(std::u16string_view text, std::size_t position)
{
    return NextBoundaryOf(ViewUnits{text}, position);
}

std::size_t PreviousWordBoundary(const TextStorage &text, std::size_t position)
{
    return PreviousBoundaryOf(StorageUnits{text}, position);
}
std::size_t PreviousWordBoundary(std::u16string_view text, std::size_t position)
{
    return PreviousBoundaryOf(ViewUnits{text}, position);
}

WordSegment WordSegmentAt(const TextStorage &text, std::size_t position)
{
    return SegmentOf(StorageUnits{text}, position);
}
WordSegment WordSegmentAt(std::u16string_view text, std::size_t position)
{
    return SegmentOf(ViewUnits{text}, position);
}

std::size_t NextWordStart(const TextStorage &text, std::size_t position)
{
    return NextStartOf(StorageUnits{text}, position);
}
std::size_t NextWordStart(std::u16string_view text, std::size_t position)
{
    return NextStartOf(ViewUnits{text}, position);
}

std::size_t PreviousWordStart(const TextStorage &text, std::size_t position)
{
    return PreviousStartOf(StorageUnits{text}, position);
}
std::size_t PreviousWordStart(std::u16string_view text, std::size_t position)
{
    return PreviousStartOf(ViewUnits{text}, position);
}

} // namespace varnelo::textbox
