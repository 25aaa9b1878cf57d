#include "ui/ExactPlainTextEdit.h"

#include "ui/ExactTextAccessible.h"
#include "ui/SoftWrap.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace varnelo {

ExactPlainTextEdit::ExactPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    InstallExactTextAccessibility();
    // Advances that simply add up, as the wrapping assumes.
    QFont plain = font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    setFont(plain);
    connect(document(), &QTextDocument::contentsChange, this, &ExactPlainTextEdit::ContentsChanged);
}

ExactPlainTextEdit::~ExactPlainTextEdit() = default;

qreal ExactPlainTextEdit::WrapWidth() const
{
    return viewport()->width() - 2 * document()->documentMargin();
}

CharacterWidths &ExactPlainTextEdit::Widths()
{
    if (!widths_)
        widths_ = CharacterWidths::For(font());
    return *widths_;
}

void ExactPlainTextEdit::SetWrappedText(const QString &text)
{
    const qreal width = WrapWidth();
    QPlainTextEdit::setPlainText(QString()); // frees the old text and the undo history
    QTextDocument *const document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // The caret must stay at the start, as after setPlainText. Moved there
    // afterwards, it would make the toolkit lay out a page of blocks on the
    // way, and held there while text went in at its place, it would keep its
    // position but not its anchor. So the text goes in after a stand-in
    // character that the caret stays in front of, and the stand-in goes last.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral(" "));
    QTextCursor caret = textCursor();
    caret.setPosition(0);
    setTextCursor(caret);
    InsertWrapped(cursor, text, Widths(), width, {kLinesPerBlock, kCostlyPerBlock}, 0);
    cursor.setPosition(0);
    cursor.deleteChar();
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    wrappedAt_ = width;
}

QString ExactPlainTextEdit::RawText() const
{
    return ReadText(*document(), 0, document()->characterCount() - 1, Reading::Stored);
}

QString ExactPlainTextEdit::TextWithBlockEnds() const
{
    return ReadText(*document(), 0, document()->characterCount() - 1, Reading::BlockEnds);
}

int ExactPlainTextEdit::TextLength() const
{
    return Index().Length();
}

QString ExactPlainTextEdit::PlainText(int fromPosition, int toPosition) const
{
    return ReadText(*document(), fromPosition, toPosition, Reading::Plain);
}

int ExactPlainTextEdit::OffsetAt(int position) const
{
    return Index().OffsetAt(position);
}

int ExactPlainTextEdit::PositionAt(int offset) const
{
    return Index().PositionAt(offset);
}

ExactPlainTextEdit::TextChange ExactPlainTextEdit::ReadChange(int from, int removed,
                                                              int added) const
{
    const bool fromBefore = !indexStale_; // the index still counts the text before the change
    const JoinIndex &index = Index();
    const int offset = index.OffsetAt(from);
    return {offset, fromBefore ? index.OffsetAt(from + removed) - offset : removed,
            PlainText(from, from + added)};
}

const JoinIndex &ExactPlainTextEdit::Index() const
{
    if (indexStale_) {
        index_.Build(*document());
        indexStale_ = false;
    }
    return index_;
}

void ExactPlainTextEdit::ContentsChanged(int, int, int)
{
    indexStale_ = true;
    typedChange_ = typedChange_ || typing_;
    // A screen reader is told of each change in offsets counted before the
    // next one (ui/ExactTextAccessible.cpp), so the index is kept up to date.
    if (QAccessible::isActive())
        Index();
}

void ExactPlainTextEdit::ReplaceText(int fromOffset, int toOffset, const QString &text)
{
    Replace(PositionAt(qMin(fromOffset, toOffset)), PositionAt(qMax(fromOffset, toOffset)), text);
}

void ExactPlainTextEdit::Replace(int from, int to, QStringView text)
{
    // Not typing, even when a key pastes: the blocks made here are marked here.
    const bool typing = std::exchange(typing_, false);
    // The paragraphs the replaced text touches are wrapped again from their
    // first block to their last: a change anywhere moves every line after it.
    QTextDocument *const document = this->document();
    QTextBlock first = document->findBlock(from);
    while (ContinuesParagraph(first) && first.previous().isValid())
        first = first.previous();
    QTextBlock last = document->findBlock(to);
    while (last.next().isValid() && ContinuesParagraph(last.next()))
        last = last.next();
    const int start = first.position(), end = last.position() + last.length() - 1;
    const QString before = ReadText(*document, start, from, Reading::Stored);
    const QString after = ReadText(*document, to, end, Reading::Stored);
    const qsizetype caret = before.size() + text.size();
    // Whole paragraphs replaced, as by a paste over everything: no copy.
    QString joined;
    if (!before.isEmpty() || !after.isEmpty())
        joined.append(before).append(text).append(after);
    const QStringView paragraphs = joined.isNull() ? text : QStringView(joined);

    const qreal width = WrapWidth();
    QTextCursor edit(document);
    edit.beginEditBlock();
    edit.setPosition(start);
    edit.setPosition(end, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    if (ContinuesParagraph(edit.block()))
        edit.setBlockCharFormat(ParagraphStartFormat());
    const int position =
        InsertWrapped(edit, paragraphs, Widths(), width, {kLinesPerBlock, kCostlyPerBlock}, caret);
    edit.endEditBlock();
    // The view jumps near the caret first: to place the caret, or to scroll
    // while the view shows, the toolkit lays out every block on the way.
    const int caretLine = document->findBlock(position).firstLineNumber();
    const int linesInView = qMax(1, viewport()->height() / qMax(1, fontMetrics().lineSpacing()));
    if (qAbs(verticalScrollBar()->value() - caretLine) > 2 * linesInView) {
        viewport()->setUpdatesEnabled(false);
        verticalScrollBar()->setValue(caretLine);
        viewport()->setUpdatesEnabled(true);
    }
    QTextCursor moved = textCursor();
    moved.setPosition(position);
    setTextCursor(moved);
    if (wrappedAt_ < 0)
        wrappedAt_ = width;
    typing_ = typing;
}

QMimeData *ExactPlainTextEdit::createMimeDataFromSelection() const
{
    // Line breaks leave as the platform's plain-text line ends; the box's own
    // wrapping leaves nothing; every other character, no-break spaces
    // included, leaves exactly as it is.
    const QTextCursor cursor = textCursor();
    auto *mimeData = new QMimeData;
    mimeData->setText(PlainText(cursor.selectionStart(), cursor.selectionEnd()));
    return mimeData;
}

void ExactPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    const QTextCursor cursor = textCursor();
    Replace(cursor.selectionStart(), cursor.selectionEnd(), source->text());
    ensureCursorVisible();
}

void ExactPlainTextEdit::StepOverJoin(const QKeyEvent *event)
{
    const bool selecting = event->matches(QKeySequence::SelectPreviousChar) ||
                           event->matches(QKeySequence::SelectNextChar) ||
                           event->matches(QKeySequence::SelectPreviousWord) ||
                           event->matches(QKeySequence::SelectNextWord);
    const bool backward = event->matches(QKeySequence::MoveToPreviousChar) ||
                          event->matches(QKeySequence::SelectPreviousChar) ||
                          event->matches(QKeySequence::MoveToPreviousWord) ||
                          event->matches(QKeySequence::SelectPreviousWord) ||
                          event->matches(QKeySequence::DeleteStartOfWord) ||
                          event->key() == Qt::Key_Backspace;
    const bool forward = event->matches(QKeySequence::MoveToNextChar) ||
                         event->matches(QKeySequence::SelectNextChar) ||
                         event->matches(QKeySequence::MoveToNextWord) ||
                         event->matches(QKeySequence::SelectNextWord) ||
                         event->matches(QKeySequence::Delete) ||
                         event->matches(QKeySequence::DeleteEndOfWord);
    QTextCursor cursor = textCursor();
    if ((!backward && !forward) || (cursor.hasSelection() && !selecting))
        return;
    const QTextBlock block = cursor.block();
    const int position = cursor.position();
    int to = position;
    if (backward && position == block.position() && ContinuesParagraph(block) &&
        block.previous().isValid())
        to = position - 1;
    else if (forward && position == block.position() + block.length() - 1 &&
             block.next().isValid() && ContinuesParagraph(block.next()))
        to = position + 1;
    if (to == position)
        return;
    cursor.setPosition(to, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

template <typename Edit> void ExactPlainTextEdit::Typing(Edit edit)
{
    // What is typed after a frame mark's stand-in is plain text, not another stand-in.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && IsStandIn(cursor.charFormat()))
        setCurrentCharFormat(QTextCharFormat());
    const int from = cursor.selectionStart();
    typing_ = true;
    typedChange_ = false;
    edit();
    typing_ = false;
    if (!typedChange_)
        return;
    // What was typed lies between where the caret was and where it is. A
    // block made there at the start of a block that continues a paragraph
    // takes its mark, but a line break the user types starts a paragraph.
    const int to = textCursor().position();
    for (QTextBlock block = document()->findBlock(from).next();
         block.isValid() && block.position() <= to; block = block.next()) {
        if (!ContinuesParagraph(block))
            continue;
        QTextCursor paragraph(block);
        paragraph.joinPreviousEditBlock();
        paragraph.setBlockCharFormat(ParagraphStartFormat());
        paragraph.endEditBlock();
    }
}

void ExactPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Undo and redo put back blocks as they were.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    StepOverJoin(event);
    Typing([&] { QPlainTextEdit::keyPressEvent(event); });
}

void ExactPlainTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    Typing([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void ExactPlainTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Blocks cut for another width would leave short or doubled lines.
    if (wrappedAt_ >= 0 && WrapWidth() != wrappedAt_)
        SetWrappedText(RawText());
}

void ExactPlainTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widths_.reset();
        if (wrappedAt_ >= 0)
            SetWrappedText(RawText());
    }
}

} // namespace varnelo
