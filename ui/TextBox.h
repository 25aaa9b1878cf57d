// The window's text boxes: a view over the text-box engine's controller
// (textbox/). It draws the controller's paint plan, each line shaped by the
// toolkit as one line, and passes keys, the mouse, the clipboard, drag and
// drop, input methods and screen readers on to it. The text goes in and out
// exactly as given, whatever it holds and however long it is.
#pragma once

#include "textbox/TextBoxController.h"
#include "ui/QtTextMeasurer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

class QMenu;

namespace varnelo {

class TextBox : public QAbstractScrollArea, private textbox::TextBoxHost {
    Q_OBJECT

public:
    // Between the box's frame and its text, as the stock box leaves.
    static constexpr int kMargin = 4;

    explicit TextBox(QWidget *parent = nullptr);
    ~TextBox() override;

    // Replaces the whole text; clears the undo history.
    void setPlainText(const QString &text);
    // The same with a text written straight into the box's own buffer.
    void SetTextWith(const textbox::TextWriter &write);
    QString toPlainText() const;
    void clear() { setPlainText(QString()); }

    textbox::TextBoxController &Controller() { return controller_; }
    textbox::TextBoxModel &Model() { return controller_.Model(); }
    const textbox::TextBoxModel &Model() const { return controller_.Model(); }
    QString SelectedText() const;
    // The text of visual line line, as it is drawn.
    QString LineText(int line);
    int LineHeight() const { return lineHeight_; }
    int FirstVisibleLine() const { return static_cast<int>(controller_.Top()); }
    // Where line is drawn, in the viewport's coordinates.
    QPointF LineOrigin(int line) const;
    // The caret's rectangle, in the viewport's coordinates.
    QRect CaretRect();
    // Lays out what is left at once (tests and benchmarks).
    void FinishLayout() { controller_.FinishLayout(); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The context menu, with the controller's entries and rules.
    QMenu *CreateContextMenu();

public slots:
    void selectAll() { controller_.Run(textbox::Command::SelectAll); }
    void copy() { controller_.Run(textbox::Command::Copy); }
    void cut() { controller_.Run(textbox::Command::Cut); }
    void paste() { controller_.Run(textbox::Command::Paste); }
    void undo() { controller_.Run(textbox::Command::Undo); }
    void redo() { controller_.Run(textbox::Command::Redo); }

signals:
    void textChanged();
    void selectionChanged();
    void cursorPositionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;

private:
    // TextBoxHost
    void Invalidate() override { viewport()->update(); }
    void SetScrollBar(std::size_t top, std::size_t lines, std::size_t page) override;
    void SetTimer(textbox::BoxTimer timer, bool running, int interval) override;
    void PlaceCaret() override;
    void SetClipboardText(std::u16string_view text) override;
    std::optional<std::u16string> ClipboardText() override;
    bool ClipboardHasText() override;
    void TextChanged(std::size_t position, std::u16string_view removed,
                     std::size_t inserted) override;
    void SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor) override;
    void ReportOutOfMemory() override;

    void ShowOutOfMemory();
    void FontChanged();
    textbox::BoxGeometry Geometry() const;
    void Press(QMouseEvent *event, bool doubleClick);
    QTextLayout &ShapedLine(const textbox::PaintedLine &line, int preeditAt);

    struct ShapedLineEntry {
        std::size_t start = 0, end = 0;
        bool composed = false;
        std::unique_ptr<QTextLayout> layout;
    };

    QtTextMeasurer measurer_;
    textbox::TextBoxController controller_;
    std::unordered_map<std::size_t, ShapedLineEntry> shapedLines_;
    int lineHeight_ = 16;
    QBasicTimer layoutTimer_;
    QBasicTimer dragScrollTimer_;
    QBasicTimer blinkTimer_;
    bool caretShown_ = true;
    QString preedit_;
    int preeditCursor_ = 0;
    QPoint pressPoint_;
    bool mayDrag_ = false;
    bool settingScrollBar_ = false;
    bool outOfMemoryShown_ = false;
};

} // namespace varnelo
