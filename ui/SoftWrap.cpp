#include "ui/SoftWrap.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace varnelo {

CharacterWidths::CharacterWidths(const QFont &font)
    : font_(font), metrics_(font), edgeAllowance_(-qMin<qreal>(0, metrics_.minRightBearing()))
{
    for (const QString &family : font.families()) {
        QFont single = font;
        single.setFamilies({family});
        const QRawFont raw = QRawFont::fromFont(single);
        families_.emplace_back(raw, !raw.fontTable("CBLC").isEmpty());
    }
}

CharacterWidths::~CharacterWidths() = default;

std::shared_ptr<CharacterWidths> CharacterWidths::For(const QFont &font)
{
    // Weak: the widths go with the last box that shows the font, before the
    // toolkit's fonts do.
    static QHash<QString, std::weak_ptr<CharacterWidths>> shared;
    const QString key = font.key() + QLatin1Char('/') + font.families().join(QLatin1Char(','));
    std::weak_ptr<CharacterWidths> &slot = shared[key];
    std::shared_ptr<CharacterWidths> widths = slot.lock();
    if (!widths) {
        widths = std::make_shared<CharacterWidths>(font);
        slot = widths;
    }
    return widths;
}

const CharacterWidths::Entry &CharacterWidths::Measure(char32_t code)
{
    std::unique_ptr<Entry[]> &page = pages_[code >> 8];
    if (!page)
        page = std::make_unique<Entry[]>(256);
    Entry &entry = page[code & 0xFF];
    // A lone surrogate is measured as the toolkit shows it, by itself.
    const QString character =
        code < 0x10000 ? QString(QChar(static_cast<char16_t>(code))) : QString::fromUcs4(&code, 1);
    entry.advance = metrics_.horizontalAdvance(character);
    if (code < 0x10000) {
        const qreal bearing = metrics_.rightBearing(character[0]);
        entry.overhang = bearing < 0 ? -bearing : 0;
    }
    // The scripts the toolkit shapes even when shaping is not wanted: their
    // characters take other advances, or become other glyphs, in context.
    const QChar::Script script = QChar::script(code);
    if ((script >= QChar::Script_Syriac && script <= QChar::Script_Sinhala) ||
        script == QChar::Script_Khmer || script == QChar::Script_Nko)
        entry.script = Script::Shaped;
    else if (script == QChar::Script_Common || script == QChar::Script_Inherited)
        entry.script = Script::Inherited;
    else
        entry.script = Script::Unshaped;
    for (const auto &[raw, colour] : families_) {
        if (raw.supportsCharacter(code)) {
            entry.costly = colour;
            break;
        }
    }
    ++measured_;
    return entry;
}

qreal CharacterWidths::ShapedAdvance(QStringView text)
{
    const QString run = text.toString();
    const auto known = shapedRuns_.constFind(run);
    if (known != shapedRuns_.constEnd())
        return *known;
    ++measured_;
    const qreal advance = metrics_.horizontalAdvance(run);
    shapedRuns_.insert(run, advance);
    return advance;
}

namespace {

// The Unicode line-break rules look at a character's break class only, but
// the boundary finder first splits the text into runs of one script, and in
// mixed Chinese and Latin text that is a run or two per character, which
// costs more than the rules. So the finder is given a stand-in text in which
// ASCII letters become '#' and CJK ideographs (the unified block and
// Extension A, not the Yijing hexagrams after it, which are letters) become
// U+3003: the same break classes (AL and ID), all in the Common script.
void StandInForBreaking(const QChar *from, qsizetype length, char16_t *to)
{
    const auto *units = reinterpret_cast<const char16_t *>(from);
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        const bool asciiLetter = static_cast<char16_t>((unit | 0x20) - u'a') < 26;
        const bool ideograph = static_cast<char16_t>(unit - 0x4E00) < 0x5200 ||
                               static_cast<char16_t>(unit - 0x3400) < 0x19C0;
        to[i] = asciiLetter ? u'#' : ideograph ? u'\u3003' : unit;
    }
}

// The break opportunities of the Unicode rules, a flag per position. The
// text is taken in windows that overlap by some context, so that each flag is
// that of the whole text. For a long text a second thread works through the
// windows of its later part while the caller does the earlier part and then
// goes on to measure the lines, which takes less time than finding the
// breaks; At waits when the caller catches up with the second thread, and
// throws what the second thread threw.
class RuleBreaks {
public:
    explicit RuleBreaks(QStringView text)
        : text_(text), isBreak_(static_cast<std::size_t>(text.size()) / 64 + 1, 0)
    {
        const qsizetype size = text.size();
        SetBreak(size);
        if (size < (1 << 18)) {
            ComputeAllHere();
            return;
        }
        // The caller's share: it also measures every line afterwards.
        callerEnd_ = size / 3 / 64 * 64; // whole words of flags each
        workerReady_ = callerEnd_;
        try {
            worker_ = std::jthread([this, size] { FindLaterBreaks(size); });
        } catch (const std::system_error &) {
            ComputeAllHere(); // no second thread to be had
            return;
        }
        // Should this throw, worker_ is joined before the rest goes.
        Compute(0, callerEnd_, [](qsizetype) {});
    }
    RuleBreaks(const RuleBreaks &) = delete;
    RuleBreaks &operator=(const RuleBreaks &) = delete;

    bool At(qsizetype position)
    {
        if (position >= callerEnd_ && position >= knownReady_) {
            std::unique_lock<std::mutex> lock(mutex_);
            progress_.wait(lock, [&] { return position < workerReady_ || failure_; });
            if (position >= workerReady_)
                std::rethrow_exception(failure_);
            knownReady_ = workerReady_;
        }
        const auto at = static_cast<std::size_t>(position);
        return (isBreak_[at / 64] >> (at % 64) & 1) != 0;
    }

private:
    // The second thread's whole work; nothing it throws leaves it.
    void FindLaterBreaks(qsizetype size) noexcept
    {
        try {
            Compute(callerEnd_, size, [this](qsizetype ready) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    workerReady_ = ready;
                }
                progress_.notify_one();
            });
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
            }
            progress_.notify_one();
        }
    }

    // Finds the breaks in from … to, window by window, reporting after each
    // window the position below which the flags are final.
    template <typename Report> void Compute(qsizetype from, qsizetype to, Report report)
    {
        constexpr qsizetype kWindow = 1 << 16, kContext = 1024;
        const qsizetype size = text_.size();
        std::vector<char16_t> standIn(
            static_cast<std::size_t>(qMin(kWindow, to - from) + 2 * kContext));
        std::vector<unsigned char> attributes(standIn.size() + 1);
        for (qsizetype part = from; part < to; part += kWindow) {
            const qsizetype partEnd = qMin(to, part + kWindow);
            const qsizetype windowStart = qMax<qsizetype>(0, part - kContext);
            const qsizetype windowEnd = qMin(size, partEnd + kContext);
            StandInForBreaking(text_.constData() + windowStart, windowEnd - windowStart,
                               standIn.data());
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line,
                                       reinterpret_cast<const QChar *>(standIn.data()),
                                       windowEnd - windowStart, attributes.data(),
                                       static_cast<qsizetype>(attributes.size()));
            for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
                const qsizetype position = windowStart + at;
                if (position >= partEnd)
                    break;
                if (position >= part)
                    SetBreak(position);
            }
            report(partEnd == size ? size + 1 : partEnd);
        }
    }

    void ComputeAllHere()
    {
        Compute(0, text_.size(), [](qsizetype) {});
        callerEnd_ = text_.size() + 1;
    }

    void SetBreak(qsizetype position)
    {
        const auto at = static_cast<std::size_t>(position);
        isBreak_[at / 64] |= std::uint64_t{1} << (at % 64);
    }

    QStringView text_;
    // A bit per position. The two threads' parts and the windows start at
    // multiples of 64, so no word is written by both.
    std::vector<std::uint64_t> isBreak_;
    qsizetype callerEnd_ = 0; // the caller's flags end here
    std::mutex mutex_;
    std::condition_variable progress_;
    qsizetype workerReady_ = 0;  // the worker's flags are final below this (under mutex_)
    std::exception_ptr failure_; // what stopped the worker (under mutex_)
    qsizetype knownReady_ = 0;   // the last value of workerReady_ the caller saw
    std::jthread worker_;        // last: joined before anything it uses goes
};

// Where a word longer than a line may be broken: between grapheme clusters,
// found by the toolkit's own rules over a window of text, except where the
// characters on both sides say so at once.
class ClusterSteps {
public:
    ClusterSteps(QStringView text, qsizetype end) : units_(text.utf16()), end_(end) {}

    // The end of the cluster that starts at `at`.
    qsizetype Next(qsizetype at)
    {
        const char16_t unit = units_[at];
        const bool pair =
            QChar::isHighSurrogate(unit) && at + 1 < end_ && QChar::isLowSurrogate(units_[at + 1]);
        const qsizetype next = at + (pair ? 2 : 1);
        if (next >= end_)
            return end_;
        // Nothing below U+0300 joins what comes before it; before it, only CR
        // and the prepended signs of a few scripts join what follows.
        const char32_t code = pair ? QChar::surrogateToUcs4(unit, units_[at + 1]) : unit;
        const bool mayPrepend =
            (code >= 0x0600 && code <= 0x0D4E) || (code >= 0x11000 && code < 0x12000);
        if (units_[next] < 0x0300 && code != u'\r' && !mayPrepend)
            return next;
        constexpr qsizetype kWindow = 4096, kLongestCluster = 64;
        if (!finder_ || at < windowStart_ ||
            (at + kLongestCluster > windowEnd_ && windowEnd_ < end_)) {
            windowStart_ = at;
            windowEnd_ = qMin(end_, at + kWindow);
            finder_.emplace(QTextBoundaryFinder::Grapheme,
                            reinterpret_cast<const QChar *>(units_ + windowStart_),
                            windowEnd_ - windowStart_);
        }
        finder_->setPosition(at - windowStart_);
        const qsizetype boundary = finder_->toNextBoundary();
        return boundary > 0 ? windowStart_ + boundary : next;
    }

private:
    const char16_t *units_;
    qsizetype end_;
    std::optional<QTextBoundaryFinder> finder_;
    qsizetype windowStart_ = 0, windowEnd_ = 0;
};

} // namespace

bool IsBreakingSpace(char32_t code)
{
    if (code < 0x80)
        return code == u' ' || (code >= u'\t' && code <= u'\r');
    // Most text is letters far from any space; the toolkit's lookup is a call.
    if (code > 0x3000 || (code > 0x00A0 && code < 0x1680))
        return false;
    return QChar::isSpace(code) && code != 0x00A0 && code != 0x2007 && code != 0x202F;
}

QList<qsizetype> SoftLineStarts(QStringView text, const QFont &font, qreal width)
{
    return SoftLineStarts(text, *CharacterWidths::For(font), width);
}

QList<qsizetype> SoftLineStarts(QStringView text, CharacterWidths &widths, qreal width,
                                QList<int> *costly)
{
    QList<qsizetype> starts;
    if (text.isEmpty() || width <= 0)
        return starts;
    constexpr qreal kTabStop = 80; // the toolkit's default tab stop distance
    const char16_t *units = text.utf16();
    // The code point at `at` (a lone surrogate stands for itself) and its length.
    auto codeAt = [units](qsizetype at, qsizetype end, qsizetype &length) -> char32_t {
        const char16_t unit = units[at];
        if (QChar::isHighSurrogate(unit) && at + 1 < end && QChar::isLowSurrogate(units[at + 1])) {
            length = 2;
            return QChar::surrogateToUcs4(unit, units[at + 1]);
        }
        length = 1;
        return unit;
    };
    // Whether what ends at x, its last character's ink reaching overhang
    // further, stays within the line. Like the toolkit, that ink is looked at
    // only when the line is nearly full.
    const qreal allowance = widths.EdgeAllowance();
    auto fits = [allowance, width](qreal x, qreal overhang) {
        return x + (x + allowance > width ? overhang : 0) <= width;
    };

    // The script run the text has reached: whether the toolkit shapes it, and
    // its last character of a shaped script.
    struct Run {
        bool shaped = false;
        char32_t anchor = 0;
    };
    // A chunk between two break opportunities, placed at x: its ink runs up
    // to its trailing spaces, which may hang past the edge of the line.
    struct Chunk {
        qreal ink = 0, full = 0, overhang = 0;
        qsizetype inkEnd = 0;
        int costly = 0;
        bool hasTab = false;   // a tab's width depends on where the chunk stands
        bool shaped = false;   // measured whole
        bool endsLine = false; // with a paragraph end or a line separator
    };
    // Adds the character at `at` to a chunk that starts at x; returns where the next one starts.
    auto addCharacter = [&](Chunk &chunk, Run &run, qsizetype at, qsizetype end, qreal x) {
        qsizetype length = 1;
        const char32_t code = codeAt(at, end, length);
        const bool space = IsBreakingSpace(code);
        qreal advance = 0;
        if (code == u'\t') {
            chunk.hasTab = true;
            const qreal position = x + chunk.full;
            advance = (std::floor(position / kTabStop) + 1) * kTabStop - position;
        } else if (code == u'\n' || code == u'\r' || code == QChar::ParagraphSeparator) {
            chunk.endsLine = true;
            run = {};
        } else if (code == QChar::LineSeparator) {
            chunk.endsLine = true;
        } else {
            const CharacterWidths::Entry &entry = widths.Of(code);
            advance = entry.advance;
            chunk.costly += entry.costly;
            if (entry.script == CharacterWidths::Script::Shaped)
                run = {true, code};
            else if (entry.script == CharacterWidths::Script::Unshaped)
                run.shaped = false;
            chunk.shaped = chunk.shaped || run.shaped;
            if (!space)
                chunk.overhang = entry.overhang;
        }
        chunk.full += advance;
        if (!space) {
            chunk.ink = chunk.full;
            chunk.inkEnd = at + length;
        }
        return at + length;
    };
    // A chunk in a shaped run takes the advance the toolkit gives it as a
    // whole; one that only continues such a run, after the last letter of it.
    auto shape = [&](Chunk &chunk, qsizetype from, qsizetype to, const Run &before) {
        if (!chunk.shaped || chunk.hasTab)
            return;
        qsizetype length = 1;
        const bool continuesRun = before.shaped && widths.Of(codeAt(from, to, length)).script ==
                                                       CharacterWidths::Script::Inherited;
        const QString anchor = continuesRun ? QString::fromUcs4(&before.anchor, 1) : QString();
        const qreal anchorAdvance = continuesRun ? widths.ShapedAdvance(anchor) : 0;
        // A paragraph end or line separator takes no room.
        qsizetype end = to;
        while (end > chunk.inkEnd && (units[end - 1] == u'\n' || units[end - 1] == u'\r' ||
                                      units[end - 1] == QChar::ParagraphSeparator ||
                                      units[end - 1] == QChar::LineSeparator))
            --end;
        auto advance = [&](qsizetype until) {
            const QStringView part = text.mid(from, until - from);
            return continuesRun ? widths.ShapedAdvance(anchor + part.toString()) - anchorAdvance
                                : widths.ShapedAdvance(part);
        };
        chunk.ink = advance(chunk.inkEnd);
        chunk.full = advance(end);
        chunk.overhang = 0;
    };

    // Break opportunities: those of the Unicode rules, and, as in the
    // toolkit's layout, the end of every run of breaking spaces.
    RuleBreaks ruleBreaks(text);
    const qsizetype size = text.size();

    Run run;
    qsizetype lineStart = 0, chunkStart = 0;
    qreal lineWidth = 0; // of the chunks on the current line, trailing spaces included
    int lineCostly = 0;  // costly characters on the current line
    auto startLine = [&](qsizetype at) {
        starts.append(at);
        if (costly)
            costly->append(lineCostly);
        lineStart = at;
        lineCostly = 0;
    };
    while (chunkStart < size) {
        // The chunk is measured in the same pass that finds its end.
        const Run before = run;
        Chunk chunk{0, 0, 0, chunkStart, 0, false, false, false};
        qsizetype chunkEnd = chunkStart;
        do {
            if (chunkEnd > chunkStart && IsBreakingSpace(units[chunkEnd - 1]) &&
                !IsBreakingSpace(units[chunkEnd]))
                break;
            chunkEnd = addCharacter(chunk, run, chunkEnd, size, lineWidth);
        } while (chunkEnd < size && !ruleBreaks.At(chunkEnd));
        shape(chunk, chunkStart, chunkEnd, before);
        if (chunkStart != lineStart && !fits(lineWidth + chunk.ink, chunk.overhang)) {
            startLine(chunkStart); // the chunk moves whole to the next line
            lineWidth = 0;
            if (chunk.hasTab) {
                Run again = before;
                chunk = Chunk{0, 0, 0, chunkStart, 0, false, false, false};
                for (qsizetype at = chunkStart; at < chunkEnd;)
                    at = addCharacter(chunk, again, at, chunkEnd, 0);
            }
        }
        if (lineWidth + chunk.ink + chunk.overhang <= width) {
            lineWidth += chunk.full;
            lineCostly += chunk.costly;
        } else if (chunk.shaped) {
            // Wider than a whole line, and shaped: where the toolkit breaks it by itself.
            QTextLayout layout(text.mid(chunkStart, chunk.inkEnd - chunkStart).toString(),
                               widths.Font());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal x = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                if (line.textStart() > 0)
                    startLine(chunkStart + line.textStart());
                x = line.naturalTextWidth();
            }
            layout.endLayout();
            lineWidth = x + (chunk.full - chunk.ink);
        } else {
            // Wider than a whole line: broken between clusters where the line is full.
            ClusterSteps clusters(text, chunk.inkEnd);
            qreal x = 0;
            for (qsizetype at = chunkStart; at < chunk.inkEnd;) {
                const qsizetype next = clusters.Next(at);
                qreal advance = 0, overhang = 0;
                int clusterCostly = 0;
                for (qsizetype character = at; character < next;) {
                    qsizetype length = 1;
                    const CharacterWidths::Entry &entry =
                        widths.Of(codeAt(character, next, length));
                    advance += entry.advance;
                    overhang = entry.overhang;
                    clusterCostly += entry.costly;
                    character += length;
                }
                if (at > lineStart && !fits(x + advance, overhang)) {
                    startLine(at);
                    x = 0;
                }
                x += advance;
                lineCostly += clusterCostly;
                at = next;
            }
            lineWidth = x + (chunk.full - chunk.ink);
        }
        chunkStart = chunkEnd;
        if (chunk.endsLine) {
            // The next line starts a paragraph or follows a line separator.
            lineStart = chunkStart;
            lineWidth = 0;
            lineCostly = 0;
        }
    }
    return starts;
}

} // namespace varnelo
