// A plain-text box whose text goes in and out unchanged, and which shows a
// huge text at once. The stock widget turns no-break spaces into spaces when
// its text is read or copied, and lays a long paragraph out whole before it
// paints; here a text set with SetWrappedText is held as blocks of a few
// visual lines each, cut where its lines start, so that only the blocks in
// view are ever laid out.
// Blocks that continue the previous one's paragraph are marked, and reading
// or copying joins them again.
#pragma once

#include <QPlainTextEdit>

namespace varnelo {

class ExactPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // Visual lines per block of a wrapped text: few enough that laying out
    // the blocks in view is quick, many enough that building the document is
    // (a block costs a few microseconds to insert). Inside a block the
    // toolkit wraps at the same places.
    static constexpr int kLinesPerBlock = 16;

    explicit ExactPlainTextEdit(QWidget *parent = nullptr);

    // Replaces the whole content with text, pre-wrapped at the box's width.
    void SetWrappedText(const QString &text);

    // The whole text as stored: paragraphs end in U+2029, Shift+Enter is
    // U+2028, and the box's own wrapping leaves no trace.
    QString RawText() const;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal WrapWidth() const;

    qreal wrappedAt_ = -1; // the width the soft breaks were made for; -1: none made
};

} // namespace varnelo
