// How a text box's document holds a text pre-wrapped: each paragraph cut into
// blocks at every few visual line starts, the break before each block that
// continues a paragraph marked in its character format, which undo and redo
// keep as they keep every character's format. Reading joins the blocks of a
// paragraph again.
//
// The document cannot hold U+FDD0 and U+FDD1, which it uses to mark frames;
// each is kept as a visible U+FFFD whose character format records which one it
// stands for, and reading gives the original back.
#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCursor>

#include <vector>

class QTextDocument;

namespace varnelo {

class CharacterWidths;

// Whether block continues the paragraph of the block before it.
bool ContinuesParagraph(const QTextBlock &block);
// The character formats of the break before a block that starts a paragraph
// and before one that continues one (QTextBlock::charFormat).
QTextCharFormat ParagraphStartFormat();
QTextCharFormat ContinuationFormat();

// Whether format is that of a frame mark's stand-in.
bool IsStandIn(const QTextCharFormat &format);

// How much one block of a paragraph holds at most: visual lines, and costly
// characters (CharacterWidths::Entry::costly), which the toolkit takes long
// to lay out. A block ends at the first line start where either is reached.
struct BlockLimits {
    int lines, costly;
};

// Inserts text, whose paragraphs end in LF, CR LF, CR or U+2029, at cursor,
// which stands in an empty block that starts a paragraph; each paragraph is
// cut into blocks, as limits says, where its lines start at width. Returns
// the document position of text offset `mark`.
int InsertWrapped(QTextCursor &cursor, QStringView text, CharacterWidths &widths, qreal width,
                  BlockLimits limits, qsizetype mark);

// The text between two document positions, the blocks of a paragraph joined:
// as stored (paragraph ends U+2029, line separators U+2028), or as a reader
// gets it (both as LF, one character each, so offsets agree); or, for a reader
// that drops line breaks anyway and is quicker so, not joined: every block
// ended in U+2029.
enum class Reading { Stored, Plain, BlockEnds };
QString ReadText(const QTextDocument &document, int from, int to, Reading reading);

// Offsets into the text as read, against document positions: each join of
// two blocks of one paragraph is a position but no character.
class JoinIndex {
public:
    void Build(const QTextDocument &document);
    int OffsetAt(int position) const;
    // The position of an offset at a join is the start of the later block.
    int PositionAt(int offset) const;
    int Length() const { return length_; }

private:
    std::vector<int> blockStarts_;  // document positions
    std::vector<int> offsetStarts_; // the same, as offsets
    int length_ = 0;
};

} // namespace varnelo
