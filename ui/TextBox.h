// The window's text boxes: a view over the text-box engine (textbox/) that
// draws only the lines in view, each shaped by the toolkit as one line, and
// turns keys, the mouse, the clipboard, drag and drop, input methods and
// screen readers into the engine's calls. The text goes in and out exactly
// as given, whatever it holds and however long it is.
#pragma once

#include "textbox/TextBoxModel.h"
#include "ui/QtTextMeasurer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

class QMenu;
class QMimeData;

namespace varnelo {

class TextBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Between the box's frame and its text, as the stock box leaves.
    static constexpr int kMargin = 4;

    explicit TextBox(QWidget *parent = nullptr);
    ~TextBox() override;

    // Replaces the whole text; clears the undo history.
    void setPlainText(const QString &text);
    QString toPlainText() const;
    void clear() { setPlainText(QString()); }

    textbox::TextBoxModel &Model() { return model_; }
    QString SelectedText() const;
    // The text of visual line line, as it is drawn.
    QString LineText(int line);
    int LineHeight() const { return lineHeight_; }
    int FirstVisibleLine() const;
    // Where line is drawn, in the viewport's coordinates.
    QPointF LineOrigin(int line) const;
    // The caret's rectangle, in the viewport's coordinates.
    QRect CaretRect();
    // Lays out what is left at once (tests and benchmarks).
    void FinishLayout();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The context menu: undo, redo, cut, copy, paste, delete and select all,
    // in the toolkit's own captions (Chinese once its translation is loaded).
    QMenu *CreateContextMenu();

public slots:
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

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
    void FontChanged();
    void WidthChanged();
    void UpdateScrollRange();
    void ContinueLayout();
    void EnsureCaretVisible();
    void CaretMoved(std::size_t oldCaret, std::size_t oldAnchor);
    void InsertFromMimeData(const QMimeData *source);
    void InsertTyped(const QString &text, textbox::EditKind kind);
    std::size_t PositionAt(const QPoint &point);
    void TextEdited(std::size_t position, std::u16string_view removed, std::size_t inserted);
    void UpdatePrimarySelection();
    template <typename Action> void Act(Action action);
    QTextLayout &ShapedLine(std::size_t line, std::size_t start, std::size_t end, int preeditAt);

    struct ShapedLineEntry {
        std::size_t start = 0, end = 0;
        bool composed = false;
        std::unique_ptr<QTextLayout> layout;
    };

    QtTextMeasurer measurer_;
    std::unordered_map<std::size_t, ShapedLineEntry> shapedLines_;
    textbox::TextBoxModel model_;
    int lineHeight_ = 16;
    QBasicTimer layoutTimer_;
    QBasicTimer blinkTimer_;
    bool caretShown_ = true;
    QString preedit_;
    int preeditCursor_ = 0;
    // A press inside the selection may start a drag; elsewhere, a selection.
    QPoint pressPoint_;
    bool pressInSelection_ = false;
    bool selectingWithMouse_ = false;
    bool suppressScrollSync_ = false;
};

} // namespace varnelo
