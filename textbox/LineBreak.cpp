#include "textbox/LineBreak.h"

#include <algorithm>
#include <array>

namespace varnelo::textbox {
namespace {

using namespace detail;

// BreakAction's values, and one more: allowed unless a number follows.
enum Action : std::uint8_t { kProhibited, kAllowed, kMandatory, kUnlessNumberFollows };

// The class a rule sees in a Before value or a table class: the pseudo
// classes are their own class in every rule but the one they are for.
constexpr std::uint8_t RuleClass(std::uint8_t value)
{
    switch (value) {
    case kOpWide:
        return kOp;
    case kIdPictographic:
        return kId;
    case kHyAfterHl:
        return kHy;
    case kBaAfterHl:
        return kBa;
    case kSyInNumber:
        return kSy;
    case kIsInNumber:
        return kIs;
    case kClInNumber:
        return kCl;
    case kCpInNumber:
        return kCp;
    case kRiPaired:
        return kRi;
    default:
        return value;
    }
}

constexpr bool IsHardBreak(std::uint8_t c)
{
    return c == kBk || c == kCr || c == kLf || c == kNl;
}

constexpr bool IsLetter(std::uint8_t c)
{
    return c == kAl || c == kHl;
}

constexpr bool IsIdeographicOrEmoji(std::uint8_t c)
{
    return c == kId || c == kEb || c == kEm;
}

constexpr bool IsHangul(std::uint8_t c)
{
    return c == kJl || c == kJv || c == kJt || c == kH2 || c == kH3;
}

constexpr bool ClosesOrJoins(std::uint8_t c)
{
    return c == kCl || c == kCp || c == kEx || c == kIs || c == kSy;
}

// NU (NU | SY | IS)*: a number that goes on.
constexpr bool InNumber(std::uint8_t before)
{
    return before == kNu || before == kSyInNumber || before == kIsInNumber;
}

// The rules between the code point before, b, and the next one, n, with no
// space between them, in the order the standard applies them. Marks are
// folded into what they follow before this (LB9, LB10).
constexpr Action Adjacent(std::uint8_t before, std::uint8_t next)
{
    if (before == kStartOfText)
        return kProhibited; // LB2
    const std::uint8_t b = RuleClass(before);
    const std::uint8_t n = RuleClass(next);
    if (b == kBk)
        return kMandatory; // LB4
    if (b == kCr && n == kLf)
        return kProhibited; // LB5
    if (b == kCr || b == kLf || b == kNl)
        return kMandatory; // LB5
    if (IsHardBreak(n) || n == kSp || n == kZw)
        return kProhibited; // LB6, LB7
    if (b == kZw)
        return kAllowed; // LB8
    if (b == kWj || n == kWj || b == kGl)
        return kProhibited; // LB11, LB12
    if (n == kGl && b != kBa && b != kHy)
        return kProhibited; // LB12a
    if (ClosesOrJoins(n) || b == kOp || (b == kQu && n == kOp))
        return kProhibited; // LB13, LB14, LB15
    if (((b == kCl || b == kCp) && n == kNs) || (b == kB2 && n == kB2))
        return kProhibited; // LB16, LB17
    if (b == kQu || n == kQu)
        return kProhibited; // LB19
    if (b == kCb || n == kCb)
        return kAllowed; // LB20
    if (n == kBa || n == kHy || n == kNs || b == kBb)
        return kProhibited; // LB21
    if (before == kHyAfterHl || before == kBaAfterHl || (b == kSy && n == kHl))
        return kProhibited; // LB21a, LB21b
    if (n == kIn)
        return kProhibited; // LB22
    if ((IsLetter(b) && n == kNu) || (b == kNu && IsLetter(n)))
        return kProhibited; // LB23
    if ((b == kPr && IsIdeographicOrEmoji(n)) || (IsIdeographicOrEmoji(b) && n == kPo))
        return kProhibited; // LB23a
    if (((b == kPr || b == kPo) && IsLetter(n)) || (IsLetter(b) && (n == kPr || n == kPo)))
        return kProhibited; // LB24
    // LB25 as the regular expression (PR | PO)? (OP | HY)? NU (NU | SY | IS)* (CL | CP)? (PR | PO)?
    if ((b == kPr || b == kPo) && n == kNu)
        return kProhibited;
    if ((b == kPr || b == kPo) && n == kOp)
        return kUnlessNumberFollows;
    if ((b == kOp || b == kHy) && n == kNu)
        return kProhibited;
    if (InNumber(before) && (n == kNu || n == kSy || n == kIs || n == kCl || n == kCp))
        return kProhibited;
    if ((InNumber(before) || before == kClInNumber || before == kCpInNumber) &&
        (n == kPr || n == kPo))
        return kProhibited;
    if ((b == kJl && (n == kJl || n == kJv || n == kH2 || n == kH3)) ||
        ((b == kJv || b == kH2) && (n == kJv || n == kJt)) || ((b == kJt || b == kH3) && n == kJt))
        return kProhibited; // LB26
    if ((IsHangul(b) && n == kPo) || (b == kPr && IsHangul(n)))
        return kProhibited; // LB27
    if ((IsLetter(b) && IsLetter(n)) || (b == kIs && IsLetter(n)))
        return kProhibited; // LB28, LB29
    // LB30: a parenthesis of East Asian width F, W or H is kOpWide, and no
    // closing one is wide (LineBreakTables.py checks).
    if (((IsLetter(b) || b == kNu) && next == kOp) || (b == kCp && (IsLetter(n) || n == kNu)))
        return kProhibited;
    if (before == kRi && n == kRi)
        return kProhibited; // LB30a
    if ((b == kEb || before == kIdPictographic) && n == kEm)
        return kProhibited; // LB30b
    return kAllowed;        // LB31
}

// The rules between the code point before and the next one with spaces
// between them.
constexpr Action AfterSpaces(std::uint8_t before, std::uint8_t next)
{
    const std::uint8_t b = RuleClass(before);
    const std::uint8_t n = RuleClass(next);
    if (IsHardBreak(n) || n == kSp || n == kZw)
        return kProhibited; // LB6, LB7
    if (b == kZw)
        return kAllowed; // LB8
    if (n == kWj || ClosesOrJoins(n) || b == kOp || (b == kQu && n == kOp))
        return kProhibited; // LB11, LB13, LB14, LB15
    if (((b == kCl || b == kCp) && n == kNs) || (b == kB2 && n == kB2))
        return kProhibited; // LB16, LB17
    return kAllowed;        // LB18
}

// What the breaker remembers once next has come right after before.
constexpr std::uint8_t AdjacentBefore(std::uint8_t before, std::uint8_t next)
{
    if (before == kHl && (next == kHy || next == kBa))
        return next == kHy ? kHyAfterHl : kBaAfterHl;
    if (InNumber(before) && (next == kSy || next == kIs || next == kCl || next == kCp)) {
        constexpr std::uint8_t inNumber[] = {kSyInNumber, kIsInNumber, kClInNumber, kCpInNumber};
        return inNumber[next == kSy ? 0 : next == kIs ? 1 : next == kCl ? 2 : 3];
    }
    if (before == kRi && next == kRi)
        return kRiPaired;
    return next;
}

struct Step {
    Action action;
    std::uint8_t state;
};

constexpr Step StepFor(std::uint8_t state, std::uint8_t next)
{
    const bool spaces = state >= kBeforeCount;
    const std::uint8_t before = spaces ? static_cast<std::uint8_t>(state - kBeforeCount) : state;
    if (next == kCm || next == kZwj) {
        if (!spaces && before != kStartOfText && before != kZw && !IsHardBreak(before))
            return {kProhibited, state}; // LB9: X (CM | ZWJ)* is X
        next = kAl;                      // LB10
    }
    const Action action = spaces ? AfterSpaces(before, next) : Adjacent(before, next);
    if (next == kSp)
        return {action, static_cast<std::uint8_t>(before + kBeforeCount)};
    return {action, spaces ? next : AdjacentBefore(before, next)};
}

static_assert(kUnlessNumberFollows == kAllowedUnlessNumberFollows);

constexpr std::size_t kStates = 2 * kBeforeCount;

} // namespace

constexpr std::array<std::array<std::uint16_t, kClassCount>, kStates> detail::kLineBreakSteps = [] {
    std::array<std::array<std::uint16_t, kClassCount>, kStates> steps{};
    for (std::size_t state = 0; state < kStates; ++state)
        for (std::size_t next = 0; next < kClassCount; ++next) {
            const Step step =
                StepFor(static_cast<std::uint8_t>(state), static_cast<std::uint8_t>(next));
            steps[state][next] = static_cast<std::uint16_t>(step.action << 8 | step.state);
        }
    return steps;
}();

bool LineBreaker::NumberFollows(std::u16string_view text, std::size_t at, std::size_t from)
{
    const std::size_t end = std::min(text.size(), at + kLineBreakLookahead);
    while (from < end) {
        std::size_t length = 0;
        const LineBreakClass next = ClassAt(text.substr(0, end), from, length);
        if (next == kNu)
            return true;
        if (next != kCm && next != kZwj)
            return false;
        from += length;
    }
    return false;
}

void FindLineBreaks(std::u16string_view text, std::vector<BreakAction> &out)
{
    out.resize(text.size());
    LineBreaker breaker;
    for (std::size_t at = 0; at < text.size();) {
        out[at] = breaker.Next(text, at);
        if (StartsPair(text, at)) {
            out[at + 1] = BreakAction::Prohibited;
            at += 2;
        } else {
            at += 1;
        }
    }
}

} // namespace varnelo::textbox
