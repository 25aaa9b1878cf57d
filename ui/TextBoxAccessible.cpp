#include "ui/TextBoxAccessible.h"

#include "ui/TextBox.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace varnelo {
namespace {

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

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

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const int start = Segment(offset, boundary).first;
        if (start <= 0)
            return Range(0, 0, startOffset, endOffset);
        const auto [before, end] = Segment(start - 1, boundary);
        return Range(before, end, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int end = Segment(offset, boundary).second;
        if (end >= characterCount())
            return Range(characterCount(), characterCount(), startOffset, endOffset);
        const auto [start, after] = Segment(end, boundary);
        return Range(start, after, startOffset, endOffset);
    }

    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    int cursorPosition() const override { return static_cast<int>(Model().Caret()); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }

    int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const auto [from, to] = Model().Selection();
        const bool has = selectionIndex == 0 && from != to;
        *startOffset = has ? static_cast<int>(from) : 0;
        *endOffset = has ? static_cast<int>(to) : 0;
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        Model().SetSelection(static_cast<std::size_t>(std::clamp(startOffset, 0, characterCount())),
                             static_cast<std::size_t>(std::clamp(endOffset, 0, characterCount())));
        Box()->viewport()->update();
    }

    QRect characterRect(int offset) const override
    {
        TextBox *box = Box();
        textbox::TextBoxModel &model = Model();
        const auto position = static_cast<std::size_t>(std::clamp(offset, 0, characterCount()));
        const std::size_t line = model.Layout().LineOf(position);
        const QPointF origin = box->LineOrigin(static_cast<int>(line));
        const double x = model.XOf(position, line);
        const double next =
            position < model.Size() ? model.XOf(model.NextBoundary(position), line) : x + 1;
        const QRect local(static_cast<int>(origin.x() + std::min(x, next)),
                          static_cast<int>(origin.y()),
                          std::max(1, static_cast<int>(std::abs(next - x))), box->LineHeight());
        return {box->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        TextBox *box = Box();
        const QPoint local = box->viewport()->mapFromGlobal(point);
        if (!box->viewport()->rect().contains(local))
            return -1;
        const int line =
            box->FirstVisibleLine() + std::max(0, local.y() - TextBox::kMargin) / box->LineHeight();
        return static_cast<int>(
            Model().PositionAt(static_cast<std::size_t>(line), local.x() - TextBox::kMargin));
    }

    void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        const auto [from, to] = Clamped(startOffset, endOffset);
        Model().Replace(from, to, ToU16(text));
        Box()->viewport()->update();
    }

private:
    TextBox *Box() const { return static_cast<TextBox *>(widget()); }
    textbox::TextBoxModel &Model() const { return Box()->Model(); }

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
        const int length = characterCount();
        offset = std::clamp(offset, 0, length);
        switch (boundary) {
        case QAccessible::CharBoundary:
            return Around(offset, QTextBoundaryFinder::Grapheme, 64);
        case QAccessible::WordBoundary:
            return Around(offset, QTextBoundaryFinder::Word, 1024);
        case QAccessible::SentenceBoundary:
            return Around(offset, QTextBoundaryFinder::Sentence, 8192);
        case QAccessible::LineBoundary: {
            textbox::WrapLayout &layout = Model().Layout();
            const std::size_t line = layout.LineOf(static_cast<std::size_t>(offset));
            return {static_cast<int>(layout.LineStartOf(line)),
                    static_cast<int>(layout.LineLimit(line))};
        }
        case QAccessible::ParagraphBoundary:
            return Paragraph(offset);
        case QAccessible::NoBoundary:
            break;
        }
        return {0, length};
    }

    std::pair<int, int> Around(int offset, QTextBoundaryFinder::BoundaryType type, int reach) const
    {
        const int length = characterCount();
        if (offset >= length)
            return {length, length};
        const int from = std::max(0, offset - reach), to = std::min(length, offset + reach);
        const QString window = text(from, to);
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(offset - from);
        const qsizetype start = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        finder.setPosition(offset - from);
        const qsizetype end = finder.toNextBoundary();
        return {from + static_cast<int>(std::max<qsizetype>(0, start)),
                end < 0 ? to : from + static_cast<int>(end)};
    }

    // From after the line break before offset to after the one following it.
    std::pair<int, int> Paragraph(int offset) const
    {
        const textbox::TextStorage &text = Model().Storage();
        auto start = static_cast<std::size_t>(offset);
        while (start > 0 && !textbox::IsLineBreakUnit(text.At(start - 1)))
            --start;
        auto end = static_cast<std::size_t>(offset);
        while (end < text.Size() && !textbox::IsLineBreakUnit(text.At(end)))
            ++end;
        if (end < text.Size())
            end +=
                end + 1 < text.Size() && text.At(end) == u'\r' && text.At(end + 1) == u'\n' ? 2 : 1;
        return {static_cast<int>(start), static_cast<int>(end)};
    }
};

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
