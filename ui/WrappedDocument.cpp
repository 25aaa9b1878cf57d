#include "ui/WrappedDocument.h"

#include "ui/SoftWrap.h"

#include <QTextDocument>

#include <algorithm>

namespace varnelo {
namespace {

// Format properties of this program's own.
constexpr int kContinuesParagraph = QTextFormat::UserProperty + 0x50F7;
constexpr int kStandsFor = QTextFormat::UserProperty + 0x50F8;
constexpr char16_t kStandIn = 0xFFFD;

bool IsParagraphEnd(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
           character == QChar::ParagraphSeparator;
}

bool IsFrameMark(QChar character)
{
    return character.unicode() == 0xFDD0 || character.unicode() == 0xFDD1;
}

bool HasFrameMark(QStringView text)
{
    return std::any_of(text.begin(), text.end(), IsFrameMark);
}

// Inserts text, frame marks as their stand-ins.
void InsertPiece(QTextCursor &cursor, QStringView piece)
{
    const QTextCharFormat plain;
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < piece.size(); ++at) {
        if (!IsFrameMark(piece[at]))
            continue;
        if (at > runStart)
            cursor.insertText(piece.mid(runStart, at - runStart).toString(), plain);
        QTextCharFormat standIn;
        standIn.setProperty(kStandsFor, static_cast<int>(piece[at].unicode()));
        cursor.insertText(QString(QChar(kStandIn)), standIn);
        runStart = at + 1;
    }
    if (runStart < piece.size())
        cursor.insertText(piece.mid(runStart).toString(), plain);
}

// Puts the frame marks back for the stand-ins of block that were copied from
// its offset `from` on to text at `at`.
void RestoreFrameMarks(const QTextBlock &block, int from, QString &text, qsizetype at)
{
    const qsizetype copied = text.size() - at;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QVariant original = fragment.charFormat().property(kStandsFor);
        if (!original.isValid())
            continue;
        const int start = fragment.position() - block.position() - from;
        for (int i = qMax(0, start); i < start + fragment.length() && i < copied; ++i) {
            if (text[at + i] == QChar(kStandIn))
                text[at + i] = QChar(static_cast<char16_t>(original.toInt()));
        }
    }
}

} // namespace

bool ContinuesParagraph(const QTextBlock &block)
{
    return block.charFormat().boolProperty(kContinuesParagraph);
}

bool IsStandIn(const QTextCharFormat &format)
{
    return format.hasProperty(kStandsFor);
}

QTextCharFormat ParagraphStartFormat()
{
    return {};
}

QTextCharFormat ContinuationFormat()
{
    QTextCharFormat format;
    format.setProperty(kContinuesParagraph, true);
    return format;
}

int InsertWrapped(QTextCursor &cursor, QStringView text, CharacterWidths &widths, qreal width,
                  BlockLimits limits, qsizetype mark)
{
    // Wrapped as the document will hold it.
    QString stored;
    if (HasFrameMark(text)) {
        stored = text.toString();
        for (QChar &character : stored) {
            if (IsFrameMark(character))
                character = QChar(kStandIn);
        }
    }
    QList<int> costly;
    const QList<qsizetype> starts =
        SoftLineStarts(stored.isNull() ? text : QStringView(stored), widths, width, &costly);

    // Text goes in in runs, each inserted at once; a run that starts in a
    // block that starts a paragraph carries the following paragraph ends as
    // LF, which make blocks of the same format.
    constexpr qsizetype kLongestRun = 1 << 16;
    QString run;
    int runPosition = cursor.position();
    bool runInContinuation = ContinuesParagraph(cursor.block());
    int markPosition = -1;
    auto flush = [&] {
        InsertPiece(cursor, run);
        run.clear();
        runPosition = cursor.position();
    };
    auto append = [&](qsizetype from, qsizetype to) {
        if (markPosition < 0 && mark >= from && mark < to)
            markPosition = runPosition + static_cast<int>(run.size() + (mark - from));
        run.append(text.mid(from, to - from));
        if (run.size() > kLongestRun)
            flush();
    };
    auto startBlock = [&](const QTextCharFormat &format) {
        flush();
        cursor.insertBlock(QTextBlockFormat(), format);
        runPosition = cursor.position();
        runInContinuation = ContinuesParagraph(cursor.block());
    };

    const qsizetype size = text.size();
    qsizetype pieceStart = 0, nextStart = 0;
    int lines = 0, linesCostly = 0; // in the block being filled
    for (qsizetype at = 0; at < size; ++at) {
        if (nextStart < starts.size() && starts[nextStart] == at) {
            ++lines;
            linesCostly += costly[nextStart++];
            if (lines >= limits.lines || linesCostly >= limits.costly) {
                append(pieceStart, at);
                startBlock(ContinuationFormat());
                pieceStart = at;
                lines = linesCostly = 0;
            }
        }
        if (!IsParagraphEnd(text[at]))
            continue;
        append(pieceStart, at);
        // CR LF is one paragraph end.
        const qsizetype end =
            text[at] == QLatin1Char('\r') && at + 1 < size && text[at + 1] == QLatin1Char('\n')
                ? at + 2
                : at + 1;
        if (markPosition < 0 && mark >= at && mark < end)
            markPosition = runPosition + static_cast<int>(run.size());
        if (runInContinuation)
            startBlock(ParagraphStartFormat());
        else
            run.append(QLatin1Char('\n'));
        at = end - 1;
        pieceStart = end;
        lines = linesCostly = 0;
    }
    append(pieceStart, size);
    if (markPosition < 0)
        markPosition = runPosition + static_cast<int>(run.size());
    flush();
    return markPosition;
}

QString ReadText(const QTextDocument &document, int from, int to, Reading reading)
{
    QString text;
    if (to <= from)
        return text;
    text.reserve(to - from);
    const QChar paragraphEnd =
        reading == Reading::Plain ? QChar(u'\n') : QChar(QChar::ParagraphSeparator);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && !ContinuesParagraph(block))
            text.append(paragraphEnd);
        const int start = qMax(from - block.position(), 0);
        const int end = qMin(to - block.position(), block.length() - 1);
        if (end <= start)
            continue;
        const qsizetype at = text.size();
        text.append(QStringView(block.text()).mid(start, end - start));
        if (QStringView(text).mid(at).contains(QChar(kStandIn)))
            RestoreFrameMarks(block, start, text, at);
    }
    if (reading == Reading::Plain)
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void JoinIndex::Build(const QTextDocument &document)
{
    blockStarts_.clear();
    offsetStarts_.clear();
    int joins = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (ContinuesParagraph(block) && block != document.begin())
            ++joins;
        blockStarts_.push_back(block.position());
        offsetStarts_.push_back(block.position() - joins);
    }
    length_ = document.characterCount() - 1 - joins;
}

int JoinIndex::OffsetAt(int position) const
{
    if (blockStarts_.empty() || position <= 0)
        return 0;
    const auto block = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), position) - 1;
    const auto i = block - blockStarts_.begin();
    return qMin(length_, offsetStarts_[static_cast<std::size_t>(i)] + (position - *block));
}

int JoinIndex::PositionAt(int offset) const
{
    if (offsetStarts_.empty() || offset <= 0)
        return 0;
    offset = qMin(offset, length_);
    const auto block = std::upper_bound(offsetStarts_.begin(), offsetStarts_.end(), offset) - 1;
    const auto i = block - offsetStarts_.begin();
    return blockStarts_[static_cast<std::size_t>(i)] + (offset - *block);
}

} // namespace varnelo
