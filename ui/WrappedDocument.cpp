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
    // U+2028 is not among them, so a line separator stays inside its paragraph.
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
void InsertPiece(QTextCursor &cursor, const QString &piece)
{
    const QTextCharFormat plain;
    if (!HasFrameMark(piece)) {
        cursor.insertText(piece, plain);
        return;
    }
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < piece.size(); ++at) {
        if (!IsFrameMark(piece[at]))
            continue;
        if (at > runStart)
            cursor.insertText(piece.mid(runStart, at - runStart), plain);
        QTextCharFormat standIn;
        standIn.setProperty(kStandsFor, static_cast<int>(piece[at].unicode()));
        cursor.insertText(QString(QChar(kStandIn)), standIn);
        runStart = at + 1;
    }
    if (runStart < piece.size())
        cursor.insertText(piece.mid(runStart), plain);
}

} // namespace

bool ContinuesParagraph(const QTextBlock &block)
{
    // An absent property reads as false, so a block without the mark starts a paragraph.
    return block.charFormat().boolProperty(kContinuesParagraph);
}

namespace {

// ContinuesParagraph for block after block: a document has few character
// formats, so each format index is looked into once.
class ContinuationTest {
public:
    bool operator()(const QTextBlock &block)
    {
        // Format indices belong to one document, so an instance must not be shared between
        // documents.
        const int index = block.charFormatIndex();
        if (index == continuation_)
            return true;
        if (index == start_)
            return false;
        const bool continues = ContinuesParagraph(block);
        (continues ? continuation_ : start_) = index;
        return continues;
    }

private:
    int continuation_ = -1, start_ = -1;
};

} // namespace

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
    // Where the first character of the pending run will stand; positions in text not yet inserted
    // are counted from here.
    int runPosition = cursor.position();
    bool runInContinuation = ContinuesParagraph(cursor.block());
    int markPosition = -1;
    auto flush = [&] {
        InsertPiece(cursor, run);
        run.resize(0); // keeps its buffer for the next run
        runPosition = cursor.position();
    };
    auto append = [&](qsizetype from, qsizetype to) {
        // With runPosition 100, 5 characters pending and a piece from offset 20, mark 23 gives 100
        // + 5 + 3 = 108. It must be worked out before the piece is added, since that changes the
        // run's size.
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
            // With a limit of 3 lines and starts at 10, 20 and 30, the block closes at 30 and the
            // count begins again, unless the costly characters reach their limit sooner.
            if (lines >= limits.lines || linesCostly >= limits.costly) {
                // The piece has to join the run before startBlock flushes it, or it would land in
                // the new block.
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
        // A mark on a paragraph end gives the end of that block, for either half of CR LF:
        // inserting "ab\r\ncd" at position 0, marks 2 and 3 both give 2, and mark 4 gives 3.
        if (markPosition < 0 && mark >= at && mark < end)
            markPosition = runPosition + static_cast<int>(run.size());
        // After a continuation the break is made with an explicit start format, so that the new
        // paragraph is not joined to the last one when read.
        if (runInContinuation)
            startBlock(ParagraphStartFormat());
        else
            run.append(QLatin1Char('\n'));
        at = end - 1;
        pieceStart = end;
        lines = linesCostly = 0;
    }
    append(pieceStart, size);
    // A mark at or past the end of the text gives the position after its last character.
    if (markPosition < 0)
        markPosition = runPosition + static_cast<int>(run.size());
    flush();
    return markPosition;
}

QString ReadText(const QTextDocument &document, int from, int to, Reading reading)
{
    if (to <= from)
        return {};
    // The document's own text first, every block ended by U+2029. The whole
    // text is copied at once; a part, a fragment at a time into a growing string.
    QTextCursor range(const_cast<QTextDocument *>(&document));
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    // The character count includes the last block's own end, which is not part of the text. Either
    // way, index i of the result is document position from + i, which the steps below depend on.
    QString text = from == 0 && to == document.characterCount() - 1 ? document.toRawText()
                                                                    : range.selectedText();
    for (qsizetype at = text.indexOf(QChar(kStandIn)); at >= 0;
         at = text.indexOf(QChar(kStandIn), at + 1)) {
        QTextCursor after(range);
        // A cursor's charFormat is that of the character before it, hence the extra 1. A U+FFFD
        // that was in the text itself lacks the property and stays.
        after.setPosition(from + static_cast<int>(at) + 1);
        const QVariant original = after.charFormat().property(kStandsFor);
        if (original.isValid())
            text[at] = QChar(static_cast<char16_t>(original.toInt()));
    }
    if (reading == Reading::BlockEnds)
        return text;
    // Then without the breaks before blocks that continue a paragraph.
    ContinuationTest continues;
    // Closes the gaps in place: text before kept is finished, text from read on is still to be
    // moved. For "abc" and "def" in two blocks of one paragraph, the break at index 3 is skipped,
    // "def" moves from 4 to 3 and the length falls from 7 to 6.
    qsizetype kept = 0, read = 0;
    // Starts at the second block, because the break before the first lies outside the range.
    for (QTextBlock block = document.findBlock(from).next();
         block.isValid() && block.position() <= to; block = block.next()) {
        if (!continues(block))
            continue;
        const qsizetype separator = block.position() - 1 - from;
        std::copy(text.cbegin() + read, text.cbegin() + separator, text.begin() + kept);
        kept += separator - read;
        read = separator + 1;
    }
    if (read > 0) {
        std::copy(text.cbegin() + read, text.cend(), text.begin() + kept);
        text.truncate(kept + (text.size() - read));
    }
    if (reading == Reading::Plain) {
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    return text;
}

// A snapshot, to be built again once the document changes. For blocks "abc", "def" (continuing)
// and "xy", the positions are 0, 4, 8, the offsets 0, 3, 7 and the length 9.
void JoinIndex::Build(const QTextDocument &document)
{
    blockStarts_.clear();
    offsetStarts_.clear();
    int joins = 0;
    ContinuationTest continues;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The first block has no break before it, so it never counts as a join.
        if (block != document.begin() && continues(block))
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
    // Finds the last block starting at or before position. In the example of Build, positions 3
    // and 4, on either side of the join, both give offset 3.
    const auto block = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), position) - 1;
    const auto i = block - blockStarts_.begin();
    return qMin(length_, offsetStarts_[static_cast<std::size_t>(i)] + (position - *block));
}

int JoinIndex::PositionAt(int offset) const
{
    if (offsetStarts_.empty() || offset <= 0)
        return 0;
    offset = qMin(offset, length_);
    // Blocks can share an offset when an empty one is followed by a continuation; upper_bound then
    // settles on the last of them. In the example of Build, offset 3 gives position 4, not 3.
    const auto block = std::upper_bound(offsetStarts_.begin(), offsetStarts_.end(), offset) - 1;
    const auto i = block - offsetStarts_.begin();
    return blockStarts_[static_cast<std::size_t>(i)] + (offset - *block);
}

} // namespace varnelo
