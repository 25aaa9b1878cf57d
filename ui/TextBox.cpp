#include "ui/TextBox.h"

#include "ui/TextBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace varnelo {
namespace {

using textbox::CaretMove;
using textbox::EditKind;

// Units laid out per step of the background layout: a few milliseconds.
constexpr std::size_t kLayoutStepUnits = 40000;

struct KeyMove {
    QKeySequence::StandardKey key;
    CaretMove move;
    bool extend;
};

constexpr KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, CaretMove::NextCluster, false},
    {QKeySequence::MoveToPreviousChar, CaretMove::PreviousCluster, false},
    {QKeySequence::MoveToNextWord, CaretMove::NextWord, false},
    {QKeySequence::MoveToPreviousWord, CaretMove::PreviousWord, false},
    {QKeySequence::MoveToNextLine, CaretMove::LineDown, false},
    {QKeySequence::MoveToPreviousLine, CaretMove::LineUp, false},
    {QKeySequence::MoveToNextPage, CaretMove::PageDown, false},
    {QKeySequence::MoveToPreviousPage, CaretMove::PageUp, false},
    {QKeySequence::MoveToStartOfLine, CaretMove::LineStart, false},
    {QKeySequence::MoveToEndOfLine, CaretMove::LineEnd, false},
    {QKeySequence::MoveToStartOfBlock, CaretMove::LineStart, false},
    {QKeySequence::MoveToEndOfBlock, CaretMove::LineEnd, false},
    {QKeySequence::MoveToStartOfDocument, CaretMove::TextStart, false},
    {QKeySequence::MoveToEndOfDocument, CaretMove::TextEnd, false},
    {QKeySequence::SelectNextChar, CaretMove::NextCluster, true},
    {QKeySequence::SelectPreviousChar, CaretMove::PreviousCluster, true},
    {QKeySequence::SelectNextWord, CaretMove::NextWord, true},
    {QKeySequence::SelectPreviousWord, CaretMove::PreviousWord, true},
    {QKeySequence::SelectNextLine, CaretMove::LineDown, true},
    {QKeySequence::SelectPreviousLine, CaretMove::LineUp, true},
    {QKeySequence::SelectNextPage, CaretMove::PageDown, true},
    {QKeySequence::SelectPreviousPage, CaretMove::PageUp, true},
    {QKeySequence::SelectStartOfLine, CaretMove::LineStart, true},
    {QKeySequence::SelectEndOfLine, CaretMove::LineEnd, true},
    {QKeySequence::SelectStartOfBlock, CaretMove::LineStart, true},
    {QKeySequence::SelectEndOfBlock, CaretMove::LineEnd, true},
    {QKeySequence::SelectStartOfDocument, CaretMove::TextStart, true},
    {QKeySequence::SelectEndOfDocument, CaretMove::TextEnd, true},
};

} // namespace

TextBox::TextBox(QWidget *parent)
    : QAbstractScrollArea(parent), measurer_(font()), model_(measurer_)
{
    static const bool accessible = (InstallTextBoxAccessibility(), true);
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    model_.SetChangeListener(
        [this](std::size_t position, std::u16string_view removed, std::size_t inserted) {
            TextEdited(position, removed, inserted);
        });
    FontChanged();
}

TextBox::~TextBox() = default;

void TextBox::FontChanged()
{
    measurer_.SetFont(font());
    const QFontMetricsF metrics(font());
    // Every line is as tall as one holding CJK and an emoji from the
    // fallback fonts, so that no line's glyphs reach into the next.
    QTextLayout tallest(QString::fromUtf16(u"Ag\u56FD\U0001F44D"));
    measurer_.Prepare(tallest);
    const qreal height = tallest.lineCount() > 0 ? tallest.lineAt(0).height() : 0;
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(std::max(metrics.height(), height))));
    // Tab stops every eight spaces' worth, as the stock box's 80 pixels at its usual font.
    const qreal tab = metrics.horizontalAdvance(QLatin1Char(' ')) * 8;
    measurer_.SetTabDistance(tab);
    model_.Widths().Clear();
    WidthChanged();
}

void TextBox::WidthChanged()
{
    shapedLines_.clear();
    const double width = std::max(1, viewport()->width() - 2 * kMargin);
    const QFontMetricsF metrics(font());
    model_.Layout().SetWidth(width, metrics.horizontalAdvance(QLatin1Char(' ')) * 8);
    model_.SetPageLines(
        static_cast<std::size_t>(std::max(1, viewport()->height() / lineHeight_ - 1)));
    ContinueLayout();
    viewport()->update();
}

void TextBox::setPlainText(const QString &text)
{
    model_.SetText(ToU16(text));
    verticalScrollBar()->setValue(0);
    ContinueLayout();
    viewport()->update();
    emit cursorPositionChanged();
}

QString TextBox::toPlainText() const
{
    return ToQString(model_.Text());
}

QString TextBox::SelectedText() const
{
    return ToQString(model_.SelectedText());
}

QString TextBox::LineText(int line)
{
    return ToQString(model_.Layout().LineText(static_cast<std::size_t>(line)));
}

int TextBox::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

QPointF TextBox::LineOrigin(int line) const
{
    return QPointF(kMargin, kMargin + (line - FirstVisibleLine()) * lineHeight_);
}

void TextBox::FinishLayout()
{
    model_.Layout().LayOutAll();
    UpdateScrollRange();
}

void TextBox::ContinueLayout()
{
    // The lines in view now, the rest in steps between events.
    const std::size_t needed =
        static_cast<std::size_t>(FirstVisibleLine() + viewport()->height() / lineHeight_ + 2);
    model_.Layout().LineStartOf(needed);
    if (!model_.Layout().Done())
        layoutTimer_.start(0, this);
    UpdateScrollRange();
}

void TextBox::UpdateScrollRange()
{
    const int visible = std::max(1, viewport()->height() / lineHeight_);
    const auto lines =
        static_cast<int>(std::min<std::size_t>(model_.Layout().EstimatedLines(), 1 << 30));
    suppressScrollSync_ = true;
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, std::max(0, lines - visible));
    suppressScrollSync_ = false;
}

void TextBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == layoutTimer_.timerId()) {
        if (model_.Layout().LayOutMore(kLayoutStepUnits))
            layoutTimer_.stop();
        UpdateScrollRange();
        return;
    }
    if (event->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect().adjusted(-2, -1, 2, 1));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void TextBox::scrollContentsBy(int, int)
{
    if (!suppressScrollSync_)
        ContinueLayout();
    viewport()->update();
}

QRect TextBox::CaretRect()
{
    const std::size_t line = model_.CaretLine();
    const QPointF origin = LineOrigin(static_cast<int>(line));
    const double x = model_.XOf(model_.Caret(), line);
    return QRect(static_cast<int>(origin.x() + x), static_cast<int>(origin.y()), 1, lineHeight_);
}

QTextLayout &TextBox::ShapedLine(std::size_t line, std::size_t start, std::size_t end,
                                 int preeditAt)
{
    // A line is shaped once and drawn from then on until the text, the width
    // or the font changes: a blinking caret repaints its line without shaping
    // it again. The line with a composition in it is shaped anew.
    if (shapedLines_.size() > 256)
        shapedLines_.clear();
    ShapedLineEntry &entry = shapedLines_[line];
    const bool composing = preeditAt >= 0 && !preedit_.isEmpty();
    if (!entry.layout || entry.start != start || entry.end != end || composing || entry.composed) {
        entry.layout = std::make_unique<QTextLayout>(LineText(static_cast<int>(line)));
        if (composing)
            entry.layout->setPreeditArea(preeditAt, preedit_);
        measurer_.Prepare(*entry.layout);
        entry.start = start;
        entry.end = end;
        entry.composed = composing;
    }
    return *entry.layout;
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int first = FirstVisibleLine();
    const int count = viewport()->height() / lineHeight_ + 2;
    textbox::WrapLayout &layout = model_.Layout();
    const auto [selectionStart, selectionEnd] = model_.Selection();
    const std::size_t caretLine = model_.CaretLine();
    const QPalette &colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    for (int line = first; line < first + count; ++line) {
        const auto index = static_cast<std::size_t>(line);
        if (index >= layout.KnownLines() && layout.Done())
            break;
        const std::size_t start = layout.LineStartOf(index);
        if (index > 0 && start == layout.LineStartOf(index - 1))
            break;
        const QPointF origin = LineOrigin(line);
        const QRectF area(0, origin.y(), viewport()->width(), lineHeight_);
        if (!event->rect().intersects(area.toAlignedRect()))
            continue;
        const bool caretHere = index == caretLine && hasFocus();
        const int caretIndex = static_cast<int>(model_.Caret() - start);
        const std::size_t end = layout.LineLimit(index);
        QTextLayout &text = ShapedLine(index, start, end, caretHere ? caretIndex : -1);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < end && selectionEnd > start) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(std::max(selectionStart, start) - start);
            range.length = static_cast<int>(std::min(selectionEnd, end) - start) - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        text.draw(&painter, origin, selections);
        if (caretHere && caretShown_)
            text.drawCursor(&painter, origin,
                            caretIndex + (preedit_.isEmpty() ? 0 : preeditCursor_), 1);
    }
}

void TextBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    WidthChanged();
}

void TextBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

bool TextBox::event(QEvent *event)
{
    // Tab is typed into the box, as in the stock one.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

template <typename Action> void TextBox::Act(Action action)
{
    const std::size_t caret = model_.Caret();
    const std::size_t anchor = model_.Anchor();
    action();
    CaretMoved(caret, anchor);
}

void TextBox::CaretMoved(std::size_t oldCaret, std::size_t oldAnchor)
{
    caretShown_ = true;
    if (hasFocus())
        blinkTimer_.start(QGuiApplication::styleHints()->cursorFlashTime() / 2, this);
    EnsureCaretVisible();
    viewport()->update();
    if (model_.Caret() != oldCaret) {
        emit cursorPositionChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(this, static_cast<int>(model_.Caret()));
            QAccessible::updateAccessibility(&moved);
        }
    }
    if (model_.Caret() != oldCaret || model_.Anchor() != oldAnchor) {
        if (model_.HasSelection() || oldCaret != oldAnchor) {
            emit selectionChanged();
            UpdatePrimarySelection();
            if (QAccessible::isActive()) {
                const auto [from, to] = model_.Selection();
                QAccessibleTextSelectionEvent selected(this, static_cast<int>(from),
                                                       static_cast<int>(to));
                QAccessible::updateAccessibility(&selected);
            }
        }
    }
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextBox::UpdatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (model_.HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TextBox::EnsureCaretVisible()
{
    const auto line = static_cast<int>(model_.CaretLine());
    const int visible = std::max(1, viewport()->height() / lineHeight_);
    ContinueLayout();
    if (line < FirstVisibleLine())
        verticalScrollBar()->setValue(line);
    else if (line >= FirstVisibleLine() + visible) {
        if (line > verticalScrollBar()->maximum())
            UpdateScrollRange();
        verticalScrollBar()->setValue(line - visible + 1);
    }
}

void TextBox::TextEdited(std::size_t position, std::u16string_view removed, std::size_t inserted)
{
    shapedLines_.clear();
    ContinueLayout();
    viewport()->update();
    emit textChanged();
    if (!QAccessible::isActive())
        return;
    const auto at = static_cast<int>(position);
    if (!removed.empty()) {
        QAccessibleTextRemoveEvent gone(this, at, ToQString(removed));
        QAccessible::updateAccessibility(&gone);
    }
    if (inserted > 0) {
        QAccessibleTextInsertEvent came(this, at,
                                        ToQString(model_.Text(position, position + inserted)));
        QAccessible::updateAccessibility(&came);
    }
}

void TextBox::InsertTyped(const QString &text, EditKind kind)
{
    Act([&] { model_.Insert(ToU16(text), kind); });
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    for (const KeyMove &keyMove : kKeyMoves) {
        if (event->matches(keyMove.key)) {
            Act([&] { model_.Move(keyMove.move, keyMove.extend); });
            return;
        }
    }
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        Act([&] { model_.DeleteBackward(true); });
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        Act([&] { model_.DeleteForward(true); });
    else if (event->key() == Qt::Key_Backspace)
        Act([&] { model_.DeleteBackward(false); });
    else if (event->matches(QKeySequence::Delete))
        Act([&] { model_.DeleteForward(false); });
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        InsertTyped(QStringLiteral("\n"), EditKind::Other);
    else if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
             (event->text().at(0).isPrint() || event->text().at(0) == QLatin1Char('\t') ||
              event->text().at(0).isSurrogate()))
        InsertTyped(event->text(), EditKind::Typing);
    else {
        event->ignore();
        return;
    }
    event->accept();
}

std::size_t TextBox::PositionAt(const QPoint &point)
{
    const int line = FirstVisibleLine() + std::max(0, point.y() - kMargin) / lineHeight_;
    return model_.PositionAt(static_cast<std::size_t>(line), point.x() - kMargin);
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            Act([&] {
                model_.SetCaret(PositionAt(point), false);
                model_.Insert(ToU16(text));
            });
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const std::size_t position = PositionAt(point);
    const auto [from, to] = model_.Selection();
    pressPoint_ = point;
    pressInSelection_ = model_.HasSelection() && position >= from && position < to &&
                        !(event->modifiers() & Qt::ShiftModifier);
    selectingWithMouse_ = !pressInSelection_;
    if (selectingWithMouse_)
        Act([&] { model_.SetCaret(position, event->modifiers() & Qt::ShiftModifier); });
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (pressInSelection_ &&
        (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        pressInSelection_ = false;
        auto *dragged = new QMimeData;
        dragged->setText(SelectedText());
        auto *drag = new QDrag(this);
        drag->setMimeData(dragged);
        const auto [from, to] = model_.Selection();
        if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction &&
            drag->target() != viewport() && drag->target() != this)
            Act([&] { model_.Replace(from, to, u""); });
        return;
    }
    if (selectingWithMouse_ && (event->buttons() & Qt::LeftButton))
        Act([&] { model_.SetCaret(PositionAt(point), true); });
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressInSelection_ && event->button() == Qt::LeftButton)
        Act([&] { model_.SetCaret(PositionAt(event->position().toPoint()), false); });
    pressInSelection_ = false;
    selectingWithMouse_ = false;
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Act([&] { model_.SelectWordAt(PositionAt(event->position().toPoint())); });
}

QMenu *TextBox::CreateContextMenu()
{
    const auto caption = [](const char *text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto *menu = new QMenu(this);
    const bool selected = model_.HasSelection();
    const bool clipboardHasText = !QGuiApplication::clipboard()->text().isEmpty();
    const auto add = [&](const char *text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction *action = menu->addAction(caption(text), this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, model_.CanUndo(), &TextBox::undo);
    add("&Redo", QKeySequence::Redo, model_.CanRedo(), &TextBox::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, selected, &TextBox::cut);
    add("&Copy", QKeySequence::Copy, selected, &TextBox::copy);
    add("&Paste", QKeySequence::Paste, clipboardHasText, &TextBox::paste);
    QAction *remove =
        menu->addAction(caption("Delete"), this, [this] { Act([&] { model_.Insert(u""); }); });
    remove->setEnabled(selected);
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, model_.Size() > 0, &TextBox::selectAll);
    return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}

void TextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    std::size_t at = PositionAt(event->position().toPoint());
    const QString text = event->mimeData()->text();
    Act([&] {
        if (event->source() == this && event->dropAction() == Qt::MoveAction) {
            // Moving within the box: take the text out first, then put it back.
            const auto [from, to] = model_.Selection();
            if (at >= from && at <= to)
                return;
            model_.Replace(from, to, u"");
            if (at > to)
                at -= to - from;
            event->setDropAction(Qt::CopyAction); // the source removes nothing more
        }
        model_.SetCaret(at, false);
        model_.Insert(ToU16(text));
    });
    event->accept();
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    caretShown_ = true;
    blinkTimer_.start(QGuiApplication::styleHints()->cursorFlashTime() / 2, this);
    viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blinkTimer_.stop();
    viewport()->update();
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    Act([&] {
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const auto caret = static_cast<qint64>(model_.Caret());
            const auto from =
                static_cast<std::size_t>(std::max<qint64>(0, caret + event->replacementStart()));
            model_.SetSelection(from, from + static_cast<std::size_t>(event->replacementLength()));
        }
        if (!event->commitString().isEmpty() || event->replacementLength() > 0)
            model_.Insert(ToU16(event->commitString()), EditKind::Typing);
    });
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = attribute.start;
    viewport()->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    event->accept();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto *self = const_cast<TextBox *>(this);
    textbox::TextBoxModel &model = self->model_;
    const std::size_t line = model.CaretLine();
    const std::size_t start = model.Layout().LineStartOf(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return self->CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        return self->LineText(static_cast<int>(line));
    case Qt::ImCursorPosition:
        return static_cast<int>(model.Caret() - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(model.Anchor(), start, model.Layout().LineEnd(line)) -
                                start);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextBox::selectAll()
{
    Act([&] { model_.SelectAll(); });
}

void TextBox::copy()
{
    if (model_.HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TextBox::cut()
{
    if (!model_.HasSelection())
        return;
    copy();
    Act([&] { model_.Insert(u""); });
}

void TextBox::paste()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void TextBox::InsertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    Act([&] { model_.Insert(ToU16(text)); });
}

void TextBox::undo()
{
    Act([&] { model_.Undo(); });
}

void TextBox::redo()
{
    Act([&] { model_.Redo(); });
}

} // namespace varnelo
