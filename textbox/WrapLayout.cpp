#include "textbox/WrapLayout.h"

#include "interleave/Graphemes.h"
#include "interleave/LineBreak.h"
#include "interleave/Utf16.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace varnelo::textbox {
namespace {

// How much of the text a window copies at least, so that copying costs
// little beside laying out.
constexpr std::size_t kWindowUnits = 1 << 16;

// Spaces hang past the edge instead of wrapping, as in every text box.
bool Hangs(char16_t unit)
{
    return unit == u' ' || unit == 0x3000;
}

// Units that, between two such, are a cluster each, after which the cluster
// rules remember nothing but that unit, and which belong to no joining
// script: letters, digits, spaces, most punctuation and the ideographs. A run
// of them is laid out a unit at a time, without the grapheme walker.
bool IsPlainUnit(char16_t unit)
{
    return (unit < 0xD800 || unit > 0xDFFF) &&
           varnelo::detail::PropertiesOf(unit) == varnelo::detail::kOther && !IsJoiningScript(unit);
}

const std::bitset<0x10000> &PlainUnits()
{
    static const std::bitset<0x10000> plain = [] {
        std::bitset<0x10000> units;
        for (char32_t unit = 0; unit < 0x10000; ++unit)
            units[unit] = IsPlainUnit(static_cast<char16_t>(unit));
        return units;
    }();
    return plain;
}

// A cluster on its way through a line: where it starts, the break action and
// the rules' memory before it.
struct Cluster {
    std::size_t start = 0;
    BreakAction action = BreakAction::Prohibited;
    LineBreaker before;
};

} // namespace

bool IsJoiningScript(char32_t code)
{
    return (code >= 0x0600 && code <= 0x08FF) || // Arabic, Syriac, Thaana, N'Ko, …
           (code >= 0x0900 && code <= 0x0DFF) || // the Indic scripts
           (code >= 0x0E00 && code <= 0x0FFF) || // Thai, Lao, Tibetan
           (code >= 0x1000 && code <= 0x109F) || // Myanmar
           (code >= 0x1780 && code <= 0x18AF) || // Khmer, Mongolian
           (code >= 0xA8E0 && code <= 0xA8FF) || // Devanagari Extended
           (code >= 0xAA60 && code <= 0xAA7F) || // Myanmar Extended-A
           (code >= 0xFB50 && code <= 0xFDFF) || // Arabic presentation forms
           (code >= 0xFE70 && code <= 0xFEFF);
}

WrapLayout::WrapLayout(const TextStorage &text, ClusterWidths &widths)
    : text_(text), widths_(widths)
{
    lines_.reserve(1);
    Reset();
}

void WrapLayout::SetWidth(double width, double tabDistance)
{
    width_ = std::max(width, 1.0);
    tabDistance_ = std::max(tabDistance, 1.0);
    Reset();
}

void WrapLayout::SetFastRuns(bool on)
{
    fastRuns_ = on;
    Reset();
}

void WrapLayout::Reset() noexcept
{
    // There is room for a line from the first Reset on.
    lines_.assign(1, LineStart{});
    done_ = false;
    window_.clear();
    windowBase_ = 0;
}

void WrapLayout::EnsureWindow(std::size_t from, std::size_t to)
{
    const std::size_t size = text_.Size();
    to = std::min(to, size);
    const std::size_t windowEnd = windowBase_ + window_.size();
    if (windowBase_ <= from && to <= windowEnd && !window_.empty())
        return;
    windowBase_ = from;
    window_.clear();
    text_.AppendTo(from, std::min(size, std::max(to, from + kWindowUnits)), window_);
}

LineStart WrapLayout::LayOutLine(const LineStart &from, bool &endsText)
{
    const std::size_t size = text_.Size();
    // One unit before the line stays in view, so that the line-break rules
    // see a line start inside the text as no start of the text.
    const std::size_t base = from.position > 0 ? from.position - 1 : 0;
    EnsureWindow(base, from.position + kMaxLineUnits + kLineBreakLookahead + 2);
    const std::u16string_view view =
        std::u16string_view(window_).substr(0, std::min(window_.size(), size - windowBase_));
    const std::size_t offset = windowBase_;
    const std::size_t lineStart = from.position - offset;
    const std::size_t lineLimit = lineStart + kMaxLineUnits;

    LineBreaker breaker = from.breaker;
    GraphemeWalker graphemes(view, lineStart);
    double x = 0;
    Cluster cluster{lineStart, BreakAction::Prohibited, breaker};
    bool haveOpportunity = false;
    Cluster opportunity;
    // A run of clusters of a joining script: where it starts and x there.
    std::size_t joinStart = 0;
    double joinX = 0;
    bool joining = false;

    const auto lineEndsAt = [&](const Cluster &at) {
        endsText = false;
        return LineStart{at.start + offset, at.before};
    };
    const auto endJoin = [&](std::size_t end) {
        if (joining && end - joinStart <= kLongestJoinedRun && end - joinStart > 1)
            x = joinX + widths_.Of(view.substr(joinStart, end - joinStart));
        joining = false;
    };

    // Places the complete cluster that starts at cluster.start, as wide as
    // widthOf() says and of a joining script or not; false if the line ends
    // before it, the next line starting at ends.
    LineStart ends;
    const auto place = [&](auto widthOf, bool joins) {
        const std::size_t start = cluster.start;
        if (start != lineStart) {
            // A line ends only after what "生成" takes for a line break;
            // after VT, FF or NEL the rules' mandatory break is a mere
            // opportunity.
            if (cluster.action == BreakAction::Mandatory && IsLineBreak(view[start - 1])) {
                ends = lineEndsAt(cluster);
                return false;
            }
            if (cluster.action == BreakAction::Mandatory)
                cluster.action = BreakAction::Allowed;
            if (cluster.action == BreakAction::Allowed) {
                endJoin(start);
                haveOpportunity = true;
                opportunity = cluster;
            }
        }
        const double width = widthOf();
        if (start != lineStart && !Hangs(view[start]) && x + width > width_ + 1e-6) {
            endJoin(start);
            ends = lineEndsAt(haveOpportunity ? opportunity : cluster);
            return false;
        }
        if (joins && !joining) {
            joining = true;
            joinStart = start;
            joinX = x;
        } else if (!joins) {
            endJoin(start);
        }
        x += width;
        return true;
    };

    const std::bitset<0x10000> &plain = PlainUnits();
    const std::size_t plainEnd = std::min(view.size(), lineLimit);
    for (;; graphemes.Next()) {
        const std::size_t p = graphemes.Position();
        if (fastRuns_ && cluster.start + 1 == p && p < plainEnd && plain[view[cluster.start]] &&
            plain[view[p]]) {
            // A run of plain units: each is a cluster, and the next one
            // starts one, so only the line-break rules look at them.
            std::size_t at = p;
            do {
                const LineBreaker before = breaker;
                const BreakAction action = breaker.Next(view, at);
                const char16_t unit = view[cluster.start];
                if (!place([&] { return widths_.Of(std::u16string_view(&unit, 1)); }, false))
                    return ends;
                cluster = Cluster{at, action, before};
                ++at;
            } while (at < plainEnd && plain[view[at]]);
            // The walker takes up again after the run's last unit, which it
            // would remember alone.
            graphemes = GraphemeWalker(view, at - 1);
            continue;
        }
        const bool atEnd = graphemes.AtEnd();
        bool startsCluster = atEnd;
        LineBreaker before = breaker;
        BreakAction action = BreakAction::Prohibited;
        if (!atEnd) {
            action = breaker.Next(view, p);
            startsCluster = p != lineStart && (graphemes.StartsCluster() || p >= lineLimit);
        }
        if (startsCluster) {
            // The cluster [cluster.start, p) is complete: place it.
            const std::size_t start = cluster.start;
            const char16_t first = view[start];
            std::size_t firstLength = 0;
            const char32_t firstCode = CodePointAt(view, start, firstLength);
            const auto widthOf = [&]() -> double {
                if (first == u'\t')
                    return (std::floor(x / tabDistance_) + 1) * tabDistance_ - x;
                if (IsLineBreak(first))
                    return 0;
                return widths_.Of(view.substr(start, p - start));
            };
            if (!place(widthOf, IsJoiningScript(firstCode)))
                return ends;
            if (atEnd) {
                endsText = true;
                return LineStart{size, breaker};
            }
            if (p >= lineLimit) {
                // A line holds a bounded number of units: it ends here even
                // inside a cluster, which the next line then starts afresh.
                endsText = false;
                return LineStart{p + offset, before};
            }
            cluster = Cluster{p, action, before};
        }
    }
}

bool WrapLayout::Step()
{
    if (done_)
        return true;
    bool endsText = false;
    const LineStart next = LayOutLine(lines_.back(), endsText);
    if (endsText) {
        // A text that ends in a line break has an empty last line.
        const std::size_t size = text_.Size();
        if (size > lines_.back().position && IsLineBreak(text_.At(size - 1)))
            lines_.push_back(next);
        done_ = true;
        return true;
    }
    lines_.push_back(next);
    return false;
}

bool WrapLayout::LayOutMore(std::size_t units)
{
    const std::size_t until = lines_.back().position + units;
    while (!done_ && lines_.back().position < until)
        Step();
    return done_;
}

void WrapLayout::LayOutAll()
{
    while (!Step()) {
    }
}

std::size_t WrapLayout::EstimatedLines() const
{
    if (done_)
        return lines_.size();
    const std::size_t laidOut = lines_.back().position;
    const std::size_t known = lines_.size() - 1;
    if (laidOut == 0 || known == 0)
        return lines_.size() + text_.Size() / 64;
    const double perUnit = static_cast<double>(known) / static_cast<double>(laidOut);
    return known + 1 +
           static_cast<std::size_t>(perUnit * static_cast<double>(text_.Size() - laidOut));
}

std::size_t WrapLayout::LineCount()
{
    LayOutAll();
    return lines_.size();
}

void WrapLayout::EnsureLine(std::size_t line)
{
    while (!done_ && lines_.size() <= line + 1)
        Step();
}

bool WrapLayout::HasLine(std::size_t line)
{
    EnsureLine(line);
    return line < lines_.size();
}

std::size_t WrapLayout::LineStartOf(std::size_t line)
{
    return StartOf(line).position;
}

std::size_t WrapLayout::LineLimit(std::size_t line)
{
    EnsureLine(line);
    return line + 1 < lines_.size() ? lines_[line + 1].position : text_.Size();
}

std::size_t WrapLayout::LineEnd(std::size_t line)
{
    const std::size_t start = LineStartOf(line);
    std::size_t end = LineLimit(line);
    if (end > start && IsLineBreak(text_.At(end - 1))) {
        --end;
        if (end > start && text_.At(end) == u'\n' && text_.At(end - 1) == u'\r')
            --end;
    }
    return end;
}

std::size_t WrapLayout::LineOf(std::size_t position)
{
    while (!done_ && lines_.back().position <= position)
        Step();
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), position,
                         [](std::size_t p, const LineStart &line) { return p < line.position; });
    return static_cast<std::size_t>(after - lines_.begin()) - 1;
}

const LineStart &WrapLayout::StartOf(std::size_t line)
{
    EnsureLine(line);
    return lines_[std::min(line, lines_.size() - 1)];
}

std::u16string WrapLayout::LineText(std::size_t line)
{
    const std::size_t start = LineStartOf(line);
    return text_.Text(start, LineEnd(line));
}

void WrapLayout::Edited(std::size_t position, std::size_t removed, std::size_t inserted)
{
    window_.clear();
    const std::size_t frontier = lines_.back().position;
    if (!done_ && position > frontier + kLineBreakLookahead)
        return; // nothing laid out yet depends on the edited text
    const auto shifted = [&](std::size_t p) { return p - removed + inserted; };

    // Start again from the line before the edited one (its first word may
    // now fit on it), and from further back while a line's start was decided
    // looking ahead into the edit.
    std::size_t first = 0;
    {
        const auto after = std::upper_bound(
            lines_.begin(), lines_.end(), position,
            [](std::size_t p, const LineStart &line) { return p < line.position; });
        first = static_cast<std::size_t>(after - lines_.begin());
        first = first >= 2 ? first - 2 : 0;
        while (first > 0 && lines_[first].position + kLineBreakLookahead + 1 >= position)
            --first;
    }
    const std::size_t editEnd = position + removed;
    const std::size_t realignFrom = position + inserted + kLineBreakLookahead + 1;
    // The old lines that may realign: those after the edit.
    const auto oldAfter = std::lower_bound(
        lines_.begin() + static_cast<std::ptrdiff_t>(first) + 1, lines_.end(), editEnd + 1,
        [](const LineStart &line, std::size_t p) { return line.position < p; });
    const bool wasDone = done_;

    std::vector<LineStart> fresh;
    LineStart current = lines_[first];
    for (std::size_t count = 0;; ++count) {
        bool endsText = false;
        const LineStart next = LayOutLine(current, endsText);
        if (endsText) {
            const std::size_t size = text_.Size();
            if (size > current.position && IsLineBreak(text_.At(size - 1)))
                fresh.push_back(next);
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first) + 1, lines_.end());
            lines_.insert(lines_.end(), fresh.begin(), fresh.end());
            done_ = true;
            return;
        }
        if (next.position >= realignFrom) {
            const auto match = std::lower_bound(
                oldAfter, lines_.end(), next.position,
                [&](const LineStart &line, std::size_t p) { return shifted(line.position) < p; });
            if (match != lines_.end() && shifted(match->position) == next.position &&
                match->breaker == next.breaker) {
                // The wrap realigns: the old lines from here on only move.
                for (auto line = match; line != lines_.end(); ++line)
                    line->position = shifted(line->position);
                const auto kept =
                    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first) + 1, match);
                lines_.insert(kept, fresh.begin(), fresh.end());
                done_ = wasDone;
                return;
            }
        }
        fresh.push_back(next);
        current = next;
        const std::size_t oldFrontier =
            frontier >= editEnd ? shifted(frontier) : position + inserted;
        const bool pastOldFrontier = !wasDone && next.position > oldFrontier;
        if (count + 1 >= kLinesPerEdit || pastOldFrontier) {
            // Lay out the rest again in the background.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first) + 1, lines_.end());
            lines_.insert(lines_.end(), fresh.begin(), fresh.end());
            done_ = false;
            return;
        }
    }
}

} // namespace varnelo::textbox
