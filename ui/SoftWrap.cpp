#include "ui/SoftWrap.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdint>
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

// The break opportunities of the Unicode rules, as a flag per position. Long
// texts are shared between two threads, each reading some context past its
// part so that its flags near the seam are those of the whole text.
std::vector<std::uint8_t> RuleBreaks(const QString &text)
{
    const qsizetype size = text.size();
    std::vector<std::uint8_t> isBreak(static_cast<std::size_t>(size) + 1, 0);
    auto compute = [&text, &isBreak, size](qsizetype from, qsizetype to) {
        constexpr qsizetype kContext = 1024;
        const qsizetype windowStart = qMax<qsizetype>(0, from - kContext);
        const qsizetype windowEnd = qMin(size, to + kContext);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.constData() + windowStart,
                                   windowEnd - windowStart);
        for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
            const qsizetype position = windowStart + at;
            if (position >= to)
                break;
            if (position >= from)
                isBreak[static_cast<std::size_t>(position)] = 1;
        }
    };
    if (size < (1 << 18)) {
        compute(0, size);
    } else {
        const qsizetype middle = size / 2;
        std::thread worker(compute, middle, size);
        compute(0, middle);
        worker.join();
    }
    isBreak[static_cast<std::size_t>(size)] = 1;
    return isBreak;
}

bool IsBreakingSpace(QChar character)
{
    return character.isSpace() && character != QChar::Nbsp && character.unicode() != 0x2007 &&
           character.unicode() != 0x202F;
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
    };
    auto measure = [&](qsizetype from, qsizetype to, qreal x) {
        Chunk chunk{0, 0, 0, from};
        for (qsizetype at = from; at < to;) {
            const qsizetype length = lengthAt(at, to);
            const bool space = IsBreakingSpace(text[at]);
            qreal advance = 0;
            if (text[at] == QLatin1Char('\t')) {
                const qreal position = x + chunk.full;
                advance = (std::floor(position / kTabStop) + 1) * kTabStop - position;
            } else {
                const CharacterMetrics::Entry &entry = metrics.Of(text, at, length);
                advance = entry.advance;
                if (!space)
                    chunk.overhang = entry.overhang;
            }
            chunk.full += advance;
            at += length;
            if (!space) {
                chunk.ink = chunk.full;
                chunk.inkEnd = at;
            }
        }
        return chunk;
    };

    // Break opportunities: those of the Unicode rules, and, as in the
    // toolkit's layout, the end of every run of breaking spaces.
    const std::vector<std::uint8_t> ruleBreaks = RuleBreaks(text);
    auto nextChunkEnd = [&](qsizetype from) {
        qsizetype at = from + 1;
        while (!ruleBreaks[static_cast<std::size_t>(at)] &&
               !(IsBreakingSpace(text[at - 1]) && !IsBreakingSpace(text[at])))
            ++at;
        return at;
    };

    qsizetype lineStart = 0, chunkStart = 0;
    qreal lineWidth = 0; // of the chunks on the current line, trailing spaces included
    while (chunkStart < text.size()) {
        const qsizetype chunkEnd = nextChunkEnd(chunkStart);
        Chunk chunk = measure(chunkStart, chunkEnd, lineWidth);
        if (chunkStart != lineStart && lineWidth + chunk.ink + chunk.overhang > width) {
            starts.append(chunkStart); // the chunk moves whole to the next line
            lineStart = chunkStart;
            lineWidth = 0;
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
