// A plain-text box whose text goes in and out unchanged, and which takes and
// shows a huge text at once. The stock widget turns no-break spaces into
// spaces when its text is read or copied, loses U+FDD0 and U+FDD1, and lays a
// long paragraph out whole before it paints, in time that grows with the
// square of a line that has nowhere to break. Here every text that is set,
// pasted or dropped is held pre-wrapped (ui/WrappedDocument.h), so that only
// the blocks in view are ever laid out; copying, reading and screen readers
// see the blocks of a paragraph joined, with the same characters and offsets.
#pragma once

#include "ui/WrappedDocument.h"

#include <QPlainTextEdit>

#include <memory>

namespace varnelo {

class CharacterWidths;

class ExactPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // Visual lines per block of a wrapped text: few enough that laying out
    // the blocks in view is quick, many enough that building the document is
    // (a block costs a few microseconds to insert). Inside a block the
    // toolkit wraps at the same places.
    static constexpr int kLinesPerBlock = 16;
    // Fewer where the lines hold many colour emoji, each of which the toolkit
    // decodes again whenever it lays out their block.
    static constexpr int kCostlyPerBlock = 48;

    explicit ExactPlainTextEdit(QWidget *parent = nullptr);
    ~ExactPlainTextEdit() override;

    // Replaces the whole content with text, pre-wrapped at the box's width;
    // like the toolkit's setPlainText it clears the undo history.
    void SetWrappedText(const QString &text);
    // The toolkit's name for the same, so that text set through this class is pre-wrapped too.
    void setPlainText(const QString &text) { SetWrappedText(text); }

    // The whole text as stored: paragraphs end in U+2029, Shift+Enter is U+2028.
    QString RawText() const;
    // The same characters with a U+2029 at the end of every block, the box's
    // own joins too: for a reader that drops line breaks, and quicker to get.
    QString TextWithBlockEnds() const;

    // The text as a reader gets it (copy, screen readers): paragraph and line
    // breaks as LF. Offsets count its characters; the join of two blocks of
    // one paragraph is a document position but no offset.
    int TextLength() const;
    QString PlainText(int fromPosition, int toPosition) const;
    int OffsetAt(int position) const;
    int PositionAt(int offset) const;
    // A change the document reports in positions, in offsets: where it is,
    // how many characters went, and what came. Right only before the box has
    // seen the change itself, as when a screen reader is told of it.
    struct TextChange {
        int offset, removed;
        QString inserted;
    };
    TextChange ReadChange(int from, int removed, int added) const;
    // Replaces the text between two offsets, pre-wrapped, as one undo step,
    // and leaves the caret after it.
    void ReplaceText(int fromOffset, int toOffset, const QString &text);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal WrapWidth() const;
    CharacterWidths &Widths();
    // Replaces the document's text between two positions with text.
    void Replace(int from, int to, QStringView text);
    // At a join the caret has two places; a key that acts on what lies
    // before it acts from the first, one that acts on what follows from the second.
    void StepOverJoin(const QKeyEvent *event);
    // Runs an edit made by typing, after which every block it made starts a paragraph.
    template <typename Edit> void Typing(Edit edit);
    const JoinIndex &Index() const;
    void ContentsChanged(int from, int removed, int added);

    std::shared_ptr<CharacterWidths> widths_;
    qreal wrappedAt_ = -1;     // the width the text was wrapped for; -1: none yet
    bool typing_ = false;      // a typing edit is under way
    bool typedChange_ = false; // and has changed the text
    mutable JoinIndex index_;
    mutable bool indexStale_ = true;
};

} // namespace varnelo
