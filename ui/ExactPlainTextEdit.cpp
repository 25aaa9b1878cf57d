#include "ui/ExactPlainTextEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace varnelo {

QString ExactPlainTextEdit::RawText() const
{
    return document()->toRawText();
}

QMimeData *ExactPlainTextEdit::createMimeDataFromSelection() const
{
    // Line breaks leave as the platform's plain-text line ends; every other
    // character, no-break spaces included, leaves exactly as it is.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    auto *mimeData = new QMimeData;
    mimeData->setText(text);
    return mimeData;
}

} // namespace varnelo
