// A plain-text box whose text goes in and out unchanged: the stock widget
// turns no-break spaces into spaces when its text is read or copied.
#pragma once

#include <QPlainTextEdit>

namespace varnelo {

class ExactPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    // The whole text as stored: paragraphs end in U+2029, Shift+Enter is U+2028.
    QString RawText() const;

protected:
    QMimeData *createMimeDataFromSelection() const override;
};

} // namespace varnelo
