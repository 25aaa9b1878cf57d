// The lines of text as the toolkit lays it out, and as a pre-wrapped box
// shows it, for the box tests to hold side by side.
#pragma once

#include "ui/ExactPlainTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

namespace varnelo::test {

// Where QTextLayout starts the second, third, … line of one paragraph.
inline QList<qsizetype> ToolkitLineStarts(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.textStart() > 0)
            starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// Every line start but the first of a text whose paragraphs end in LF, as
// the stock widget would show it at width.
inline QList<qsizetype> StockLineStarts(const QString &text, const QFont &font, qreal width)
{
    QList<qsizetype> starts;
    qsizetype start = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (start > 0)
            starts.append(start);
        for (const qsizetype line : ToolkitLineStarts(paragraph, font, width))
            starts.append(start + line);
        start += paragraph.size() + 1;
    }
    return starts;
}

// Every line start but the first that box shows, as an offset into its text
// as read; each block is laid out as the box lays it out to paint it.
inline QList<qsizetype> ShownLineStarts(ExactPlainTextEdit *box)
{
    QList<qsizetype> starts;
    QTextDocument *document = box->document();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int line = 0; line < layout->lineCount(); ++line) {
            const int position = block.position() + layout->lineAt(line).textStart();
            if (position > 0)
                starts.append(box->OffsetAt(position));
        }
    }
    return starts;
}

// The width the box wraps its text at.
inline qreal WrapWidth(const ExactPlainTextEdit *box)
{
    return box->viewport()->width() - 2 * box->document()->documentMargin();
}

} // namespace varnelo::test
