/*
 * Joins Qt and the text-box controller in both directions. Qt's events are turned into neutral
 * keys, points and edits for the controller, which in turn drives the scroll bar, timers, caret
 * and clipboard through the host methods and reports changes of text and selection there. Painting
 * follows the controller's plan and keeps one shaped QTextLayout per visual line in a cache. That
 * cache depends on the text, the width and the font, so a change to any of them clears it. A
 * composition from an input method is held here, outside the model, until it is committed.
 */
#include "ui/TextBox.h"

#include "ui/ApplicationTitle.h"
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
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace varnelo {
namespace {

using textbox::Key;

// Keys outside the table give nullopt; the callers then treat the event as typed text or leave it
// to Qt. Return and the keypad's Enter both become Key::Return, so the controller cannot tell them
// apart.
std::optional<Key> NeutralKey(int key)
{
    static constexpr std::pair<int, Key> kKeys[] = {
        {Qt::Key_Left, Key::Left},
        {Qt::Key_Right, Key::Right},
        {Qt::Key_Up, Key::Up},
        {Qt::Key_Down, Key::Down},
        {Qt::Key_PageUp, Key::PageUp},
        {Qt::Key_PageDown, Key::PageDown},
        {Qt::Key_Home, Key::Home},
        {Qt::Key_End, Key::End},
        {Qt::Key_Backspace, Key::Backspace},
        {Qt::Key_Delete, Key::Delete},
        {Qt::Key_Insert, Key::Insert},
        {Qt::Key_Return, Key::Return},
        {Qt::Key_Enter, Key::Return},
        {Qt::Key_Tab, Key::Tab},
        {Qt::Key_A, Key::A},
        {Qt::Key_C, Key::C},
        {Qt::Key_V, Key::V},
        {Qt::Key_X, Key::X},
        {Qt::Key_Y, Key::Y},
        {Qt::Key_Z, Key::Z},
    };
    for (const auto &[qtKey, neutral] : kKeys)
        if (qtKey == key)
            return neutral;
    return std::nullopt;
}

// Only Shift and Control are carried over. Alt would be lost here, so the callers test for it
// themselves before they look for a binding.
textbox::KeyModifiers NeutralModifiers(Qt::KeyboardModifiers modifiers)
{
    return {(modifiers & Qt::ShiftModifier) != 0, (modifiers & Qt::ControlModifier) != 0};
}

// Called only from the constructor, so a box keeps the double-click time and distance that held
// when it was built.
textbox::BoxConventions Conventions()
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    textbox::BoxConventions conventions;
    conventions.newLine = u"\n";
    conventions.selectionWithoutFocus = true;
    conventions.doubleClickTime = hints->mouseDoubleClickInterval();
    conventions.doubleClickDistance = hints->mouseDoubleClickDistance();
    return conventions;
}

textbox::BoxPoint PointOf(const QPointF &point)
{
    return {point.x(), point.y()};
}

} // namespace

// measurer_ is declared before controller_ in the class and so is ready when the controller is
// given it; keep that order. Fields declared after controller_, lineHeight_ among them, get their
// values only once it is built, which is why the geometry is handed over by the FontChanged call
// at the end of the body.
TextBox::TextBox(QWidget *parent)
    : QAbstractScrollArea(parent), measurer_(font()), controller_(*this, measurer_, Conventions())
{
    // The initialiser of a function-local static runs once, so the first box installs the
    // accessibility factory and later boxes do not install it again.
    static const bool accessible = (InstallTextBoxAccessibility(), true);
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt may now merge waiting key presses into one event whose text holds several characters;
    // keyPressEvent passes that text on as a whole.
    setAttribute(Qt::WA_KeyCompression);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FontChanged();
}

TextBox::~TextBox() = default;

// Width and height never fall below 1, even when the box is squeezed smaller than its margins. The
// margin comes off both sides but only off the top: a viewport of 200 by 100 gives a text area of
// 192 by 96 that begins at (4, 4).
textbox::BoxGeometry TextBox::Geometry() const
{
    // Tab stops every eight spaces' worth, as the stock box's 80 pixels at its usual font.
    const double tab = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * 8;
    return {kMargin,
            kMargin,
            static_cast<double>(std::max(1, viewport()->width() - 2 * kMargin)),
            static_cast<double>(std::max(1, viewport()->height() - kMargin)),
            static_cast<double>(lineHeight_),
            tab};
}

// The order matters: the measurer needs the new font before the sample is shaped, and lineHeight_
// must be set before Geometry() reads it for the controller.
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
    // The same eight spaces as in Geometry(), so that tabs are drawn where the controller expects
    // them.
    measurer_.SetTabDistance(metrics.horizontalAdvance(QLatin1Char(' ')) * 8);
    shapedLines_.clear();
    controller_.FontChanged(Geometry());
}

void TextBox::setPlainText(const QString &text)
{
    controller_.SetText(ToU16(text));
}

void TextBox::SetTextWith(const textbox::TextWriter &write)
{
    controller_.SetTextWith(write);
}

QString TextBox::toPlainText() const
{
    return ToQString(Model().Text());
}

QString TextBox::SelectedText() const
{
    return ToQString(Model().SelectedText());
}

QString TextBox::LineText(int line)
{
    return ToQString(Model().Layout().LineText(static_cast<std::size_t>(line)));
}

QPointF TextBox::LineOrigin(int line) const
{
    return QPointF(kMargin, kMargin + (line - FirstVisibleLine()) * lineHeight_);
}

QRect TextBox::CaretRect()
{
    const textbox::CaretPlace caret = controller_.Caret();
    return QRect(static_cast<int>(caret.x), static_cast<int>(caret.y), 1, lineHeight_);
}

// The host's side: what the controller asks of the toolkit.

void TextBox::SetScrollBar(std::size_t top, std::size_t lines, std::size_t page)
{
    // The controller counts in size_t, the scroll bar in int; capping at 2 to the power of 30
    // keeps the casts within int.
    const auto limit = static_cast<std::size_t>(1) << 30;
    // Changing the bar can make Qt call scrollContentsBy. The flag marks that call as the
    // controller's own doing, so that it is not sent back to it as a scroll by the user.
    settingScrollBar_ = true;
    verticalScrollBar()->setPageStep(static_cast<int>(std::min(page, limit)));
    verticalScrollBar()->setSingleStep(1);
    // The largest value is the top line that still leaves a full page: 100 lines at 30 to a page
    // give 0 to 70. When all lines fit, the unsigned subtraction would wrap round, so the range is
    // 0 to 0 instead.
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::min(lines > page ? lines - page : 0, limit)));
    verticalScrollBar()->setValue(static_cast<int>(std::min(top, limit)));
    settingScrollBar_ = false;
}

// Starting a timer that already runs restarts it with the new interval.
void TextBox::SetTimer(textbox::BoxTimer timer, bool running, int interval)
{
    QBasicTimer &which = timer == textbox::BoxTimer::Layout ? layoutTimer_ : dragScrollTimer_;
    if (running)
        which.start(interval, this);
    else
        which.stop();
}

// The caret is shown at once and its blink begins anew, so it does not vanish right after a move.
// Without the focus no timer is started.
void TextBox::PlaceCaret()
{
    caretShown_ = true;
    // cursorFlashTime covers the shown and the hidden phase together, so half of it is one phase:
    // 1000 ms toggles the caret every 500 ms.
    if (hasFocus())
        blinkTimer_.start(QGuiApplication::styleHints()->cursorFlashTime() / 2, this);
    // Tells the input method to ask again for the caret and the text around it; otherwise its
    // candidate window could stay at the old place.
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextBox::SetClipboardText(std::u16string_view text)
{
    QGuiApplication::clipboard()->setText(ToQString(text));
}

// Returns a copy of its own, since the string taken from the clipboard ends with this call. Empty
// text still comes back as a value here, whereas ClipboardHasText says false for it.
std::optional<std::u16string> TextBox::ClipboardText()
{
    const QMimeData *source = QGuiApplication::clipboard()->mimeData();
    if (!source || !source->hasText())
        return std::nullopt;
    const QString text = source->text();
    return std::u16string(ToU16(text));
}

bool TextBox::ClipboardHasText()
{
    return !QGuiApplication::clipboard()->text().isEmpty();
}

// The model must already hold the new text: what was inserted is read back from it, while what was
// removed has to be passed in. Screen readers hear of the removal first. If three characters at 5
// give way to two, the three are reported gone at 5, then Text(5, 7) as inserted at 5.
void TextBox::TextChanged(std::size_t position, std::u16string_view removed, std::size_t inserted)
{
    shapedLines_.clear();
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
                                        ToQString(Model().Text(position, position + inserted)));
        QAccessible::updateAccessibility(&came);
    }
}

// Said after the event at hand, once however often it comes meanwhile, and
// without a loop of its own: the window goes on as before.
void TextBox::ReportOutOfMemory()
{
    if (outOfMemoryShown_)
        return;
    outOfMemoryShown_ = true;
    QMetaObject::invokeMethod(this, &TextBox::ShowOutOfMemory, Qt::QueuedConnection);
}

void TextBox::ShowOutOfMemory()
{
    auto *message =
        new QMessageBox(QMessageBox::Warning, ApplicationTitle(),
                        ToQString(textbox::kOutOfMemoryMessage), QMessageBox::Ok, window());
    message->setAttribute(Qt::WA_DeleteOnClose);
    // From here on a new shortage can be reported again. The box is the connection's context
    // object, so if it is destroyed before the dialog closes, the lambda is not run.
    connect(message, &QDialog::finished, this, [this] { outOfMemoryShown_ = false; });
    message->open();
}

void TextBox::SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor)
{
    const textbox::TextBoxModel &model = Model();
    if (model.Caret() != oldCaret) {
        emit cursorPositionChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(this, static_cast<int>(model.Caret()));
            QAccessible::updateAccessibility(&moved);
        }
    }
    // Without a selection before or now, only the caret can have moved. If the caret was at 8 with
    // the anchor at 3 and the selection collapses to 8, the caret has not changed but the code
    // goes on, because a selection has gone.
    if (!model.HasSelection() && oldCaret == oldAnchor)
        return;
    emit selectionChanged();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the platform has a primary selection, as X11 does, the selected text is offered there
    // for pasting with the middle button, which Press handles. Losing the selection leaves the
    // earlier offer in place.
    if (model.HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
    if (QAccessible::isActive()) {
        const auto [from, to] = model.Selection();
        QAccessibleTextSelectionEvent selected(this, static_cast<int>(from), static_cast<int>(to));
        QAccessible::updateAccessibility(&selected);
    }
}

// The toolkit's events, passed on.

void TextBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == layoutTimer_.timerId())
        controller_.OnTimer(textbox::BoxTimer::Layout);
    else if (event->timerId() == dragScrollTimer_.timerId())
        controller_.OnTimer(textbox::BoxTimer::DragScroll);
    else if (event->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        // Only the caret's surroundings are repainted. CaretRect cuts fractions of a pixel off, so
        // the rectangle is widened a little to cover all that was drawn.
        viewport()->update(CaretRect().adjusted(-2, -1, 2, 1));
    } else
        QAbstractScrollArea::timerEvent(event);
}

// The bar's value counts lines, not pixels, so the distances Qt passes are of no use and the
// viewport is repainted rather than shifted.
void TextBox::scrollContentsBy(int, int)
{
    if (!settingScrollBar_)
        controller_.ScrollTo(static_cast<std::size_t>(verticalScrollBar()->value()));
    viewport()->update();
}

// The layout returned belongs to the cache, and the next call may clear the cache, so it has to be
// drawn before another line is asked for, as paintEvent does. A negative preeditAt means that the
// caret is not in this line.
QTextLayout &TextBox::ShapedLine(const textbox::PaintedLine &line, int preeditAt)
{
    // A line is shaped once and drawn from then on until the text, the width
    // or the font changes: a blinking caret repaints its line without shaping
    // it again. The line with a composition in it is shaped anew.
    if (shapedLines_.size() > 256)
        shapedLines_.clear();
    // A line not seen before gets an empty entry here, and its null layout leads to the shaping
    // below.
    ShapedLineEntry &entry = shapedLines_[line.line];
    const bool composing = preeditAt >= 0 && !preedit_.isEmpty();
    // The entry's composed flag makes a line that was shaped with a composition be shaped once
    // more after the composition has ended; otherwise its text would stay on screen.
    if (!entry.layout || entry.start != line.start || entry.end != line.end || composing ||
        entry.composed) {
        entry.layout = std::make_unique<QTextLayout>(LineText(static_cast<int>(line.line)));
        if (composing)
            entry.layout->setPreeditArea(preeditAt, preedit_);
        measurer_.Prepare(*entry.layout);
        entry.start = line.start;
        entry.end = line.end;
        entry.composed = composing;
    }
    return *entry.layout;
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette &colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    for (const textbox::PaintedLine &line : controller_.PaintPlan(hasFocus())) {
        const QPointF origin(line.x, line.y);
        const QRectF area(0, line.y, viewport()->width(), lineHeight_);
        // Skipping comes before shaping, so a small repaint costs only the lines it touches.
        if (!event->rect().intersects(area.toAlignedRect()))
            continue;
        const int caretIndex = static_cast<int>(line.caretIndex);
        QTextLayout &text = ShapedLine(line, line.hasCaret ? caretIndex : -1);
        QList<QTextLayout::FormatRange> selections;
        // Both ends count from the start of the line, as the layout's own ranges do; equal ends
        // mean that nothing in this line is selected.
        if (line.selectionFrom < line.selectionTo) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(line.selectionFrom);
            range.length = static_cast<int>(line.selectionTo - line.selectionFrom);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        text.draw(&painter, origin, selections);
        // The composition is part of the shaped line and begins at caretIndex, so the caret is
        // moved along inside it: index 5 with the composition's cursor at 2 draws it at 7.
        if (line.hasCaret && caretShown_)
            text.drawCursor(&painter, origin,
                            caretIndex + (preedit_.isEmpty() ? 0 : preeditCursor_), 1);
    }
}

void TextBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    shapedLines_.clear();
    controller_.SetGeometry(Geometry());
}

void TextBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // This event also comes when the box takes over a new font from its parent, so the measures
    // follow that as well.
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

bool TextBox::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // The keys the box binds are its own: Tab is typed rather than moving
        // the focus, and Ctrl+C is not a shortcut of the window's.
        auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<Key> neutral = NeutralKey(key->key());
        const bool bound = neutral && !(key->modifiers() & Qt::AltModifier) &&
                           textbox::BindingOf(*neutral, NeutralModifiers(key->modifiers()));
        // Qt sends ShortcutOverride before it lets a shortcut fire. Accepting it makes the key
        // come back as an ordinary key press, which then reaches the controller.
        if (bound && event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // QWidget's own event handling would use Tab to move the focus before keyPressEvent saw
        // it, so a bound Tab is handed over directly. Shift+Tab arrives as Key_Backtab, which
        // NeutralKey does not know, and so goes the usual way.
        if (bound && key->key() == Qt::Key_Tab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The controller is offered the key as a command first, and only what it declines is typed as
// text. So a plain A goes to KeyDown as Key::A without modifiers, and its letter is entered if
// that returns false. What neither step takes is ignored, which lets Qt pass it to the parent
// widget.
void TextBox::keyPressEvent(QKeyEvent *event)
{
    const std::optional<Key> key = NeutralKey(event->key());
    if (key && !(event->modifiers() & Qt::AltModifier) &&
        controller_.KeyDown(*key, NeutralModifiers(event->modifiers()))) {
        event->accept();
        return;
    }
    if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
        controller_.TypeText(ToU16(event->text()));
        event->accept();
        return;
    }
    event->ignore();
}

void TextBox::Press(QMouseEvent *event, bool doubleClick)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            // The last argument is false because the text is a copy: nothing has to be taken out
            // elsewhere in the box.
            controller_.DropAt(PointOf(point), ToU16(text), false);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pressPoint_ = point;
    // The controller decides what the press means. MayDrag only makes a drag possible; it starts
    // in mouseMoveEvent, once the pointer is far enough from pressPoint_.
    mayDrag_ = controller_.MouseDown(PointOf(point), static_cast<long long>(event->timestamp()),
                                     doubleClick, (event->modifiers() & Qt::ShiftModifier) != 0,
                                     true) == textbox::PressResult::MayDrag;
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    Press(event, false);
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    Press(event, true);
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // The distance is the sum of both directions: 6 pixels across and 5 down count as 11, enough
    // for a start distance of 10. Until then the movement goes to the controller.
    if (mayDrag_ && (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        mayDrag_ = false;
        auto *dragged = new QMimeData;
        dragged->setText(SelectedText());
        auto *drag = new QDrag(this);
        drag->setMimeData(dragged);
        // Noted before exec, which runs an event loop of its own: a drop into this box changes the
        // selection meanwhile.
        const auto [from, to] = Model().Selection();
        // Only a move to some other target leaves the original to be removed here; for a drop into
        // this box, dropEvent has already had it done.
        if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction &&
            drag->target() != viewport() && drag->target() != this)
            controller_.RemoveDragged(from, to);
        // The release that ends a drag goes to the drag and not to mouseReleaseEvent, so the
        // controller is told here that the press is over.
        controller_.CancelMouse();
        return;
    }
    if (event->buttons() & Qt::LeftButton)
        controller_.MouseMove(PointOf(point));
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mayDrag_ = false;
    controller_.MouseUp(PointOf(event->position()));
}

// The caller should delete the menu when done with it; otherwise it lives as a child of the box
// until the box goes. Each action holds its own copy of the command, since the items are gone by
// the time one is chosen.
QMenu *TextBox::CreateContextMenu()
{
    auto *menu = new QMenu(this);
    for (const textbox::MenuItem &item : controller_.ContextMenu()) {
        if (item.separatorBefore)
            menu->addSeparator();
        const textbox::Command command = item.command;
        QAction *action = menu->addAction(ToQString(item.caption), this,
                                          [this, command] { controller_.Run(command); });
        action->setShortcut(QKeySequence(ToQString(item.shortcut)));
        action->setEnabled(item.enabled);
    }
    return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    // exec returns once the menu has closed, so the menu can be deleted at the end of this scope.
    std::unique_ptr<QMenu> menu(CreateContextMenu());
    menu->exec(event->globalPos());
}

void TextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TextBox::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    const QString text = event->mimeData()->text();
    // A drag that began in this box and asks for a move is carried out whole by DropAt. Reporting
    // it as a copy afterwards keeps exec in mouseMoveEvent from returning MoveAction, which would
    // stand for text still to be removed.
    const bool moving = event->source() == this && event->dropAction() == Qt::MoveAction;
    controller_.DropAt(PointOf(event->position()), ToU16(text), moving);
    if (moving)
        event->setDropAction(Qt::CopyAction); // the source removes nothing more
    event->accept();
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    PlaceCaret();
    viewport()->update();
}

// The blink may stop in either phase; PlaceCaret sets caretShown_ again when the focus returns.
// The whole viewport is repainted because the paint plan depends on the focus.
void TextBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blinkTimer_.stop();
    viewport()->update();
}

// Works in a fixed order: select the stretch to be replaced, put the committed text in its place,
// then take over the new composition. The composition's place is the caret, so it must come after
// the edit that moves the caret.
void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        const auto caret = static_cast<qint64>(Model().Caret());
        // The start counts from the caret: with the caret at 10, a start of -3 and a length of 2
        // select 7 to 9. The sum is signed, so a start before the text gives 0 instead of wrapping
        // round.
        const auto from =
            static_cast<std::size_t>(std::max<qint64>(0, caret + event->replacementStart()));
        controller_.Select(from, from + static_cast<std::size_t>(event->replacementLength()));
    }
    // An empty commit with a replacement length deletes the stretch selected above. With neither,
    // only the composition changes and the text stays as it is.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        controller_.ReplaceSelection(ToU16(event->commitString()), textbox::EditKind::Typing);
    preedit_ = event->preeditString();
    // The cursor stands behind the composition unless one of the attributes places it elsewhere.
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = attribute.start;
    // A composition does not change the model, so TextChanged need not have cleared the cache; the
    // caret's line is dropped here by hand.
    shapedLines_.erase(Model().CaretLine());
    viewport()->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    event->accept();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Qt declares this query const, but CaretRect and LineText are not, hence the cast.
    auto *self = const_cast<TextBox *>(this);
    textbox::TextBoxModel &model = self->Model();
    const std::size_t line = model.CaretLine();
    const std::size_t start = model.Layout().LineStartOf(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // CaretRect counts from the viewport, while Qt expects the widget's own coordinates.
        return self->CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        // Only the caret's visual line is given, not the whole text, and the two positions below
        // count from its start: a caret at 120 in a line that starts at 100 is reported as 20.
        return self->LineText(static_cast<int>(line));
    case Qt::ImCursorPosition:
        return static_cast<int>(model.Caret() - start);
    case Qt::ImAnchorPosition:
        // The anchor may lie outside the line and is then moved to its nearer end: in a line from
        // 100 to 140, an anchor at 60 gives 0 and one at 200 gives 40.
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

} // namespace varnelo
