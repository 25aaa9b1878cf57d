/*
 * Presents a text box to screen readers and other assistive tools through Qt's text and
 * editable-text interfaces. Once the factory is installed, Qt gets an adapter from it for a
 * TextBox. The adapter keeps no text of its own: it reads the box's model and makes its changes
 * through the controller. Deleting and inserting both end in replaceText, and the calls that move
 * the caret or the selection end in setSelection, so range checks for them sit in one place each.
 */
#include "ui/TextBoxAccessible.h"

#include "textbox/TextUnits.h"
#include "ui/TextBox.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace varnelo {
namespace {

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // Each base has its own address inside the object, so the void pointer must be made from the
    // very base asked for; a bare this could point callers at the wrong interface.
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
        state.editable = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return Box()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    int characterCount() const override { return static_cast<int>(Model().Size()); }

    QString text(int startOffset, int endOffset) const override
    {
        const auto [from, to] = Clamped(startOffset, endOffset);
        return ToQString(Model().Text(from, to));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        const auto [start, end] = Segment(offset, boundary);
        return Range(start, end, startOffset, endOffset);
    }

    // Finds the unit around the offset, then the one around the position just before it: if offset
    // 8 lies in a unit from 6 to 11, position 5 is looked up next. When nothing comes before, the
    // result is an empty range at 0.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const int start = Segment(offset, boundary).first;
        if (start <= 0)
            return Range(0, 0, startOffset, endOffset);
        const auto [before, end] = Segment(start - 1, boundary);
        return Range(before, end, startOffset, endOffset);
    }

    // A unit's end is the first position past it, so looking up that end gives the following unit.
    // After the last unit the result is an empty range at the end of the text.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int end = Segment(offset, boundary).second;
        if (end >= characterCount())
            return Range(characterCount(), characterCount(), startOffset, endOffset);
        const auto [start, after] = Segment(end, boundary);
        return Range(start, after, startOffset, endOffset);
    }

    // The text has no formatting of its own, so a single run without attributes covers it from
    // start to end.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    int cursorPosition() const override { return static_cast<int>(Model().Caret()); }
    // A selection with both ends in the same place is a bare caret.
    void setCursorPosition(int position) override { setSelection(0, position, position); }

    int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
    // There is at most one selection, with index 0. Another index, or no selection, gives 0 to 0.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const auto [from, to] = Model().Selection();
        const bool has = selectionIndex == 0 && from != to;
        *startOffset = has ? static_cast<int>(from) : 0;
        *endOffset = has ? static_cast<int>(to) : 0;
    }
    // Takes the place of the present selection, as the box cannot hold a second one.
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    // Each end is clamped on its own and their order is kept, so a range given backwards reaches
    // the controller backwards.
    void setSelection(int, int startOffset, int endOffset) override
    {
        Controller().Select(static_cast<std::size_t>(std::clamp(startOffset, 0, characterCount())),
                            static_cast<std::size_t>(std::clamp(endOffset, 0, characterCount())));
    }

    QRect characterRect(int offset) const override
    {
        const auto position = static_cast<std::size_t>(std::clamp(offset, 0, characterCount()));
        // No character follows the end of the text, so the range is left empty there instead of
        // asking for a boundary beyond it.
        const std::size_t next =
            position < Model().Size() ? Model().NextBoundary(position) : position;
        const std::vector<textbox::BoxRect> rects = Controller().Bounds(position, next);
        if (rects.empty())
            return {};
        const textbox::BoxRect &rect = rects.front();
        // A QRect made from two points includes both of them, while right and bottom lie just past
        // the area, hence the minus one: left 10 and right 18 give a width of 8.
        const QRect local(
            QPoint(static_cast<int>(rect.left), static_cast<int>(rect.top)),
            QPoint(static_cast<int>(rect.right) - 1, static_cast<int>(rect.bottom) - 1));
        return {Box()->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = Box()->viewport()->mapFromGlobal(point);
        // A point outside the viewport belongs to no character and gives -1, even if text scrolled
        // out of view would lie there.
        if (!Box()->viewport()->rect().contains(local))
            return -1;
        return static_cast<int>(Controller().PositionAt(
            {static_cast<double>(local.x()), static_cast<double>(local.y())}));
    }

    void scrollToSubstring(int startIndex, int) override
    {
        Controller().ScrollToPosition(static_cast<std::size_t>(std::max(0, startIndex)));
    }

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // Serves all edits: deleting passes an empty text, and inserting at 5 replaces the empty range
    // from 5 to 5.
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        const auto [from, to] = Clamped(startOffset, endOffset);
        Controller().Replace(from, to, ToU16(text));
    }

private:
    TextBox *Box() const { return static_cast<TextBox *>(widget()); }
    textbox::TextBoxController &Controller() const { return Box()->Controller(); }
    textbox::TextBoxModel &Model() const { return Box()->Model(); }

    // The end is clamped against the start already clamped, so the range never runs backwards: in
    // a text of 10 characters, 8 to 3 becomes 8 to 8, and -2 to 50 becomes 0 to 10.
    std::pair<std::size_t, std::size_t> Clamped(int start, int end) const
    {
        const int length = characterCount();
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
    }

    QString Range(int start, int end, int *startOffset, int *endOffset) const
    {
        *startOffset = start;
        *endOffset = end;
        return text(start, end);
    }

    std::pair<int, int> Segment(int offset, QAccessible::TextBoundaryType boundary) const
    {
        const auto position = static_cast<std::size_t>(std::clamp(offset, 0, characterCount()));
        const auto [from, to] = textbox::EnclosingUnit(Model(), UnitOf(boundary), position);
        return {static_cast<int>(from), static_cast<int>(to)};
    }

    // The toolkit has sentences where the engine has none: they count as
    // paragraphs, the next larger unit.
    static textbox::TextUnit UnitOf(QAccessible::TextBoundaryType boundary)
    {
        switch (boundary) {
        case QAccessible::CharBoundary:
            return textbox::TextUnit::Character;
        case QAccessible::WordBoundary:
            return textbox::TextUnit::Word;
        case QAccessible::LineBoundary:
            return textbox::TextUnit::Line;
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary:
            return textbox::TextUnit::Paragraph;
        // Without a boundary the unit is the whole text.
        case QAccessible::NoBoundary:
            break;
        }
        return textbox::TextUnit::Document;
    }
};

// Qt may ask about any object. A null answer for one that is not a TextBox leaves it to the other
// factories.
QAccessibleInterface *TextBoxFactory(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<TextBox *>(object))
        return new TextBoxAccessible(box);
    return nullptr;
}

} // namespace

void InstallTextBoxAccessibility()
{
    QAccessible::installFactory(TextBoxFactory);
}

} // namespace varnelo
