#include "ui/SoftWrap.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace varnelo {
namespace {

// Advances and overhangs per character, measured once: a long text repeats
// few distinct characters.
class CharacterMetrics {
public:
    explicit CharacterMetrics(const QFont &font) : metrics_(font), bmp_(0x10000) {}

    struct Entry {
        qreal advance = -1; // -1: not measured yet
        qreal overhang = 0; // ink past the advance on the right (a negative right bearing)
    };

    const Entry &Of(const QString &text, qsizetype at, qsizetype length)
    {
        if (length == 1) {
            Entry &entry = bmp_[text[at].unicode()];
            if (entry.advance < 0)
                entry = Measure(text.mid(at, 1));
            return entry;
        }
        scratch_ = Measure(text.mid(at, length));
        return scratch_;
    }

private:
    Entry Measure(const QString &character) const
    {
        const qreal bearing = character.size() == 1 ? metrics_.rightBearing(character[0]) : 0;
        return {metrics_.horizontalAdvance(character), bearing < 0 ? -bearing : 0};
    }

    QFontMetricsF metrics_;
    std::vector<Entry> bmp_;
    Entry scratch_;
};

// The Unicode line-break rules look at a character's break class only, but
// the boundary finder first splits the text into runs of one script, and in
// mixed Chinese and Latin text that is a run or two per character, which
// costs more than the rules. So the finder is given a stand-in text in which
// ASCII letters become '#' and common CJK ideographs become U+3003: the same
// break classes (AL and ID), all in the Common script.
void StandInForBreaking(const QChar *from, qsizetype length, char16_t *to)
{
    const auto *units = reinterpret_cast<const char16_t *>(from);
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        const bool asciiLetter = static_cast<char16_t>((unit | 0x20) - u'a') < 26;
        const bool ideograph = static_cast<char16_t>(unit - 0x4E00) < 0x5200 ||
                               static_cast<char16_t>(unit - 0x3400) < 0x1A00;
        to[i] = asciiLetter ? u'#' : ideograph ? u'\u3003' : unit;
    }
}

// The break opportunities of the Unicode rules, a flag per position. The
// text is taken in windows that overlap by some context, so that each flag is
// that of the whole text. For a long text a second thread works through the
// windows of its later part while the caller does the earlier part and then
// goes on to measure the lines, which takes less time than finding the
// breaks; At waits when the caller catches up with the second thread.
class RuleBreaks {
public:
    explicit RuleBreaks(const QString &text)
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
            worker_ = std::thread([this, size] {
                Compute(callerEnd_, size, [this](qsizetype ready) {
                    {
                        const std::lock_guard<std::mutex> lock(mutex_);
                        workerReady_ = ready;
                    }
                    progress_.notify_one();
                });
            });
        } catch (const std::system_error &) {
            ComputeAllHere(); // no second thread to be had
            return;
        }
        Compute(0, callerEnd_, [](qsizetype) {});
    }
    ~RuleBreaks()
    {
        if (worker_.joinable())
            worker_.join();
    }
    RuleBreaks(const RuleBreaks &) = delete;
    RuleBreaks &operator=(const RuleBreaks &) = delete;

    bool At(qsizetype position)
    {
        if (position >= callerEnd_ && position >= knownReady_) {
            std::unique_lock<std::mutex> lock(mutex_);
            progress_.wait(lock, [&] { return position < workerReady_; });
            knownReady_ = workerReady_;
        }
        const auto at = static_cast<std::size_t>(position);
        return (isBreak_[at / 64] >> (at % 64) & 1) != 0;
    }

private:
    // Finds the breaks in from … to, window by window, reporting after each
    // window the position below which the flags are final.
    template <typename Report> void Compute(qsizetype from, qsizetype to, Report report)
    {
        constexpr qsizetype kWindow = 1 << 16, kContext = 1024;
        const qsizetype size = text_.size();
        std::vector<char16_t> standIn(kWindow + 2 * kContext);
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

    const QString &text_;
    // A bit per position. The two threads' parts and the windows start at
    // multiples of 64, so no word is written by both.
    std::vector<std::uint64_t> isBreak_;
    std::thread worker_;
    qsizetype callerEnd_ = 0; // the caller's flags end here
    std::mutex mutex_;
    std::condition_variable progress_;
    qsizetype workerReady_ = 0; // the worker's flags are final below this (under mutex_)
    qsizetype knownReady_ = 0;  // the last value of workerReady_ the caller saw
};

bool IsBreakingSpace(QChar character)
{
    const char16_t unit = character.unicode();
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return character.isSpace() && unit != 0x00A0 && unit != 0x2007 && unit != 0x202F;
}

} // namespace

QList<qsizetype> SoftLineStarts(const QString &text, const QFont &font, qreal width)
{
    QList<qsizetype> starts;
    if (text.isEmpty() || width <= 0)
        return starts;
    CharacterMetrics metrics(font);
    constexpr qreal kTabStop = 80; // the toolkit's default tab stop distance
    auto lengthAt = [&text](qsizetype at, qsizetype end) -> qsizetype {
        return text[at].isHighSurrogate() && at + 1 < end && text[at + 1].isLowSurrogate() ? 2 : 1;
    };

    // A chunk between two break opportunities, placed at x: its ink runs up
    // to its trailing spaces, which may hang past the edge of the line.
    struct Chunk {
        qreal ink = 0, full = 0, overhang = 0;
        qsizetype inkEnd = 0;
        bool hasTab = false; // a tab's width depends on where the chunk stands
    };
    // Adds the character at `at` to a chunk that starts at x; returns where the next one starts.
    auto addCharacter = [&](Chunk &chunk, qsizetype at, qsizetype end, qreal x) {
        const qsizetype length = lengthAt(at, end);
        const bool space = IsBreakingSpace(text[at]);
        qreal advance = 0;
        if (text[at] == QLatin1Char('\t')) {
            chunk.hasTab = true;
            const qreal position = x + chunk.full;
            advance = (std::floor(position / kTabStop) + 1) * kTabStop - position;
        } else {
            const CharacterMetrics::Entry &entry = metrics.Of(text, at, length);
            advance = entry.advance;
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
    auto measure = [&](qsizetype from, qsizetype to, qreal x) {
        Chunk chunk{0, 0, 0, from, false};
        for (qsizetype at = from; at < to;)
            at = addCharacter(chunk, at, to, x);
        return chunk;
    };

    // Break opportunities: those of the Unicode rules, and, as in the
    // toolkit's layout, the end of every run of breaking spaces.
    RuleBreaks ruleBreaks(text);
    const qsizetype size = text.size();

    qsizetype lineStart = 0, chunkStart = 0;
    qreal lineWidth = 0; // of the chunks on the current line, trailing spaces included
    while (chunkStart < size) {
        // The chunk is measured in the same pass that finds its end.
        Chunk chunk{0, 0, 0, chunkStart, false};
        qsizetype chunkEnd = chunkStart;
        do {
            if (chunkEnd > chunkStart && IsBreakingSpace(text[chunkEnd - 1]) &&
                !IsBreakingSpace(text[chunkEnd]))
                break;
            chunkEnd = addCharacter(chunk, chunkEnd, size, lineWidth);
        } while (chunkEnd < size && !ruleBreaks.At(chunkEnd));
        if (chunkStart != lineStart && lineWidth + chunk.ink + chunk.overhang > width) {
            starts.append(chunkStart); // the chunk moves whole to the next line
            lineStart = chunkStart;
            lineWidth = 0;
            if (chunk.hasTab)
                chunk = measure(chunkStart, chunkEnd, 0);
        }
        if (lineWidth + chunk.ink + chunk.overhang <= width) {
            lineWidth += chunk.full;
        } else {
            // Wider than a whole line: broken where the line is full.
            qreal x = 0;
            for (qsizetype at = chunkStart; at < chunk.inkEnd;) {
                const qsizetype length = lengthAt(at, chunk.inkEnd);
                const CharacterMetrics::Entry &entry = metrics.Of(text, at, length);
                if (at > lineStart && x + entry.advance + entry.overhang > width) {
                    starts.append(at);
                    lineStart = at;
                    x = 0;
                }
                x += entry.advance;
                at += length;
            }
            lineWidth = x + (chunk.full - chunk.ink);
        }
        chunkStart = chunkEnd;
    }
    return starts;
}

} // namespace varnelo
