/*
 * Gives assistive software a box's text in offsets, which skip the joins between the blocks of a
 * paragraph, while the toolkit works in document positions. Requests come in through an accessible
 * interface that the factory makes for a box; it turns offsets into positions, acts on the box and
 * turns the results back, keeping no state of its own. Notices go out the other way: the update
 * handler rebuilds the toolkit's text events in offsets before handing them on. Both hooks are
 * installed once per program, and a handler found there before is remembered so that events still
 * reach it.
 */
#include "ui/ExactTextAccessible.h"

#include "ui/ExactPlainTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <utility>

namespace varnelo {
namespace {

class ExactTextAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit ExactTextAccessible(ExactPlainTextEdit *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    // The result is an untyped pointer, so each cast has to name the exact base: with several
    // bases their addresses within the object differ, and a bare this would point at the wrong
    // one.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        state.focusable = true;
        state.readOnly = Box()->isReadOnly();
        state.editable = !Box()->isReadOnly();
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        // Takes the value through the offset-based overload, so that its length agrees with
        // characterCount().
        if (type == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(type);
    }

    // The text.
    int characterCount() const override { return Box()->TextLength(); }

    QString text(int startOffset, int endOffset) const override
    {
        return Box()->PlainText(Box()->PositionAt(startOffset), Box()->PositionAt(endOffset));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        const auto [start, end] = Segment(offset, boundary);
        return Range(start, end, startOffset, endOffset);
    }

    // Steps to the character just before the current piece and returns the piece that holds it. In
    // "one two", offset 5 by words is in 4 to 7, so offset 3 is looked up and the space, 3 to 4,
    // is the answer. A piece that starts the text has nothing before it and gives an empty range
    // at 0.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const int start = Segment(offset, boundary).first;
        if (start <= 0)
            return Range(0, 0, startOffset, endOffset);
        const auto [before, end] = Segment(start - 1, boundary);
        return Range(before, end, startOffset, endOffset);
    }

    // Looks up the piece at the offset where the current one ends. In "one two", offset 1 by words
    // is in 0 to 3, so the answer is the space, 3 to 4. Once the current piece reaches the end of
    // the text, the range is empty and lies there.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int end = Segment(offset, boundary).second;
        if (end >= characterCount())
            return Range(characterCount(), characterCount(), startOffset, endOffset);
        const auto [start, after] = Segment(end, boundary);
        return Range(start, after, startOffset, endOffset);
    }

    // The whole text is reported as a single run without attributes.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The caret and the selection.
    int cursorPosition() const override { return Box()->OffsetAt(Box()->textCursor().position()); }

    // Moves the anchor along with the caret, so a selection is dropped.
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = Box()->textCursor();
        cursor.setPosition(Box()->PositionAt(position));
        Box()->setTextCursor(cursor);
    }

    int selectionCount() const override { return Box()->textCursor().hasSelection() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = Box()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection()) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = Box()->OffsetAt(cursor.selectionStart());
        *endOffset = Box()->OffsetAt(cursor.selectionEnd());
    }

    // The box has one selection at most, so adding one replaces it.
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = Box()->textCursor();
        cursor.clearSelection();
        Box()->setTextCursor(cursor);
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = Box()->textCursor();
        // The anchor goes to startOffset and the caret to endOffset, so a start after the end
        // leaves the caret in front of the selected text.
        cursor.setPosition(Box()->PositionAt(startOffset));
        cursor.setPosition(Box()->PositionAt(endOffset), QTextCursor::KeepAnchor);
        Box()->setTextCursor(cursor);
    }

    // Where the characters are on the screen.
    QRect characterRect(int offset) const override
    {
        ExactPlainTextEdit *box = Box();
        QTextCursor cursor(box->document());
        cursor.setPosition(box->PositionAt(offset));
        QRect rect = box->cursorRect(cursor);
        const QTextBlock block = cursor.block();
        const int at = cursor.position() - block.position();
        // The caret's rectangle has no character width, so it is taken from the distance to the
        // next caret place; qAbs covers right-to-left text, where that place lies to the left. The
        // block's last position is its separator: with "hello" the length is 6, offsets 0 to 4 are
        // measured and 5 keeps the caret's width.
        if (const QTextLayout *layout = block.layout(); layout && at < block.length() - 1) {
            const QTextLine line = layout->lineForTextPosition(at);
            if (line.isValid())
                rect.setWidth(qMax(1, qRound(qAbs(line.cursorToX(at + 1) - line.cursorToX(at)))));
        }
        return {box->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = Box()->viewport()->mapFromGlobal(point);
        if (!Box()->viewport()->rect().contains(local))
            return -1;
        return Box()->OffsetAt(Box()->cursorForPosition(local).position());
    }

    // Only the start counts: the caret moves there, and the view follows the caret.
    void scrollToSubstring(int startIndex, int) override
    {
        setCursorPosition(startIndex);
        Box()->ensureCursorVisible();
    }

    // Editing.
    void deleteText(int startOffset, int endOffset) override
    {
        Box()->ReplaceText(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString &text) override
    {
        Box()->ReplaceText(offset, offset, text);
    }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        Box()->ReplaceText(startOffset, endOffset, text);
    }

private:
    // The cast holds because the constructor accepts no other kind of widget.
    ExactPlainTextEdit *Box() const { return static_cast<ExactPlainTextEdit *>(widget()); }

    QString Range(int start, int end, int *startOffset, int *endOffset) const
    {
        *startOffset = start;
        *endOffset = end;
        return text(start, end);
    }

    // The piece of text of the given kind that holds offset.
    std::pair<int, int> Segment(int offset, QAccessible::TextBoundaryType boundary) const
    {
        const int length = characterCount();
        // The text's end is a valid offset too, since the caret can stand there.
        offset = qBound(0, offset, length);
        switch (boundary) {
        case QAccessible::CharBoundary:
            // The last argument is how many characters are read on either side, which bounds the
            // work in a huge text; a piece that reaches further is cut where the window ends.
            return Around(offset, QTextBoundaryFinder::Grapheme, 64);
        case QAccessible::WordBoundary:
            return Around(offset, QTextBoundaryFinder::Word, 1024);
        case QAccessible::SentenceBoundary:
            return Around(offset, QTextBoundaryFinder::Sentence, 8192);
        case QAccessible::LineBoundary:
            return Line(offset);
        case QAccessible::ParagraphBoundary:
            return Paragraph(offset);
        case QAccessible::NoBoundary:
            break;
        }
        return {0, length};
    }

    // Found by the toolkit's rules in the text within reach of offset.
    std::pair<int, int> Around(int offset, QTextBoundaryFinder::BoundaryType type, int reach) const
    {
        const int length = characterCount();
        if (offset >= length)
            return {length, length};
        const int from = qMax(0, offset - reach), to = qMin(length, offset + reach);
        const QString window = text(from, to);
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(offset - from);
        // A boundary at offset itself starts the piece, so the search goes back only from inside
        // one. With offset 5000 and a reach of 1024 the window is 3976 to 6024 and the finder
        // starts at 1024 in it; a boundary found at 1020 means offset 4996.
        const qsizetype start = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        finder.setPosition(offset - from);
        const qsizetype end = finder.toNextBoundary();
        return {from + static_cast<int>(qMax<qsizetype>(0, start)),
                end < 0 ? to : from + static_cast<int>(end)};
    }

    // The visual line, as the box shows it.
    std::pair<int, int> Line(int offset) const
    {
        ExactPlainTextEdit *box = Box();
        const int position = box->PositionAt(offset);
        const QTextBlock block = box->document()->findBlock(position);
        box->document()->documentLayout()->blockBoundingRect(block); // laid out if it was not
        const QTextLine line =
            block.layout() ? block.layout()->lineForTextPosition(position - block.position())
                           : QTextLine();
        if (!line.isValid())
            return {offset, offset};
        // The layout counts from the block's start, the document from its own: in a block at 100,
        // a line starting at 40 starts at position 140, and only then is that turned into an
        // offset.
        const int start = block.position() + line.textStart();
        return {box->OffsetAt(start), box->OffsetAt(start + line.textLength())};
    }

    // From one paragraph end to the next, the later one included.
    std::pair<int, int> Paragraph(int offset) const
    {
        ExactPlainTextEdit *box = Box();
        QTextBlock first = box->document()->findBlock(box->PositionAt(offset));
        while (ContinuesParagraph(first) && first.previous().isValid())
            first = first.previous();
        QTextBlock last = first;
        while (last.next().isValid() && ContinuesParagraph(last.next()))
            last = last.next();
        // Leaves out the last block's separator at first; it is added below as the paragraph's
        // line break unless the document ends here. If "abc" is continued by "de" and another
        // paragraph follows, end is 5, as the join has no offset, and the result is 0 to 6.
        const int end = box->OffsetAt(last.position() + last.length() - 1);
        return {box->OffsetAt(first.position()), last.next().isValid() ? end + 1 : end};
    }
};

// The toolkit asks with the object's class name and then with those of its base classes, so a
// match means the object is such a box or derives from it, which the cast needs. Null leaves other
// objects to the other factories. The toolkit owns the interface returned.
QAccessibleInterface *InterfaceFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(ExactPlainTextEdit::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new ExactTextAccessible(static_cast<ExactPlainTextEdit *>(object));
    return nullptr;
}

// Null if no handler was installed before ours.
QAccessible::UpdateHandler previousHandler = nullptr;

void Recount(QAccessibleEvent *event);

void PassOn(QAccessibleEvent *event)
{
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    // To the platform, which the toolkit reaches only without a handler.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Recount);
}

// The toolkit's text events for a box, in the box's offsets.
void Recount(QAccessibleEvent *event)
{
    // Events of other widgets, or without an object, pass unchanged.
    auto *box = qobject_cast<ExactPlainTextEdit *>(event->object());
    if (!box) {
        PassOn(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextCaretMoved: {
        const auto *caret = static_cast<QAccessibleTextCursorEvent *>(event);
        QAccessibleTextCursorEvent recounted(box, box->OffsetAt(caret->cursorPosition()));
        PassOn(&recounted);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        const int start = selection->selectionStart(), end = selection->selectionEnd();
        // A negative bound means that nothing is selected; it stays -1 instead of being converted
        // as if it were a position.
        QAccessibleTextSelectionEvent recounted(box, start < 0 ? -1 : box->OffsetAt(start),
                                                end < 0 ? -1 : box->OffsetAt(end));
        recounted.setCursorPosition(box->OffsetAt(selection->cursorPosition()));
        PassOn(&recounted);
        return;
    }
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        // Of the event's text only the size is used, as a count of positions; the characters are
        // read from the document, so that joins drop out and no-break spaces stay.
        const ExactPlainTextEdit::TextChange change =
            box->ReadChange(insert->changePosition(), 0, int(insert->textInserted().size()));
        QAccessibleTextInsertEvent recounted(box, change.offset, change.inserted);
        PassOn(&recounted);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        const ExactPlainTextEdit::TextChange change =
            box->ReadChange(remove->changePosition(), int(remove->textRemoved().size()), 0);
        // The removed characters are gone from the document, so spaces stand in for them and only
        // their number is right: five positions with one join among them become four spaces.
        QAccessibleTextRemoveEvent recounted(box, change.offset, QString(change.removed, u' '));
        PassOn(&recounted);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        const ExactPlainTextEdit::TextChange change =
            box->ReadChange(update->changePosition(), int(update->textRemoved().size()),
                            int(update->textInserted().size()));
        QAccessibleTextUpdateEvent recounted(box, change.offset, QString(change.removed, u' '),
                                             change.inserted);
        PassOn(&recounted);
        return;
    }
    default:
        PassOn(event);
    }
}

} // namespace

void InstallExactTextAccessibility()
{
    // Every box's constructor comes here, but the initializer of a static runs once. A second
    // installation would return Recount as the previous handler, and PassOn would then call it
    // forever.
    static const bool installed = [] {
        QAccessible::installFactory(InterfaceFor);
        previousHandler = QAccessible::installUpdateHandler(Recount);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace varnelo
