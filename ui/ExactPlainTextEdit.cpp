#include "ui/ExactPlainTextEdit.h"

#include "ui/HugePages.h"
#include "ui/SoftWrap.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace varnelo {
namespace {

// The user state of a block that continues the previous block's paragraph.
constexpr int kSoftContinuation = 0x50F7;

bool IsParagraphEnd(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
           character == QChar::ParagraphSeparator;
}

} // namespace

ExactPlainTextEdit::ExactPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // Advances that simply add up, as the wrapping above assumes.
    QFont plain = font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    setFont(plain);
}

qreal ExactPlainTextEdit::WrapWidth() const
{
    return viewport()->width() - 2 * document()->documentMargin();
}

void ExactPlainTextEdit::SetWrappedText(const QString &text)
{
    const qreal width = WrapWidth();
    // Each paragraph cut at every kLinesPerBlock-th soft line start, a block per piece.
    QString lines;
    lines.reserve(text.size() + text.size() / 32 + 16);
    AdviseHugePages(lines.data(), static_cast<std::size_t>(lines.capacity()) * sizeof(QChar));
    std::vector<bool> soft; // per block after the first: does it continue a paragraph
    qsizetype paragraphStart = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !IsParagraphEnd(text[at]))
            continue;
        const QString paragraph = text.mid(paragraphStart, at - paragraphStart);
        qsizetype lineStart = 0;
        const QList<qsizetype> starts = SoftLineStarts(paragraph, font(), width);
        for (qsizetype line = kLinesPerBlock - 1; line < starts.size(); line += kLinesPerBlock) {
            const qsizetype start = starts[line];
            lines.append(QStringView(paragraph).mid(lineStart, start - lineStart));
            lines.append(QLatin1Char('\n'));
            soft.push_back(true);
            lineStart = start;
        }
        lines.append(QStringView(paragraph).mid(lineStart));
        if (at < text.size()) {
            lines.append(QLatin1Char('\n'));
            soft.push_back(false);
            // CR LF is one paragraph end.
            if (text[at] == QLatin1Char('\r') && at + 1 < text.size() &&
                text[at + 1] == QLatin1Char('\n'))
                ++at;
        }
        paragraphStart = at + 1;
    }
    setPlainText(lines);
    lines.clear(); // the document holds its own copy
    QTextBlock block = document()->firstBlock().next();
    for (const bool continues : soft) {
        if (continues)
            block.setUserState(kSoftContinuation);
        block = block.next();
    }
    wrappedAt_ = width;
}

QString ExactPlainTextEdit::RawText() const
{
    if (wrappedAt_ < 0)
        return document()->toRawText(); // no soft breaks to join
    QString text;
    text.reserve(document()->characterCount());
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document()->firstBlock() && block.userState() != kSoftContinuation)
            text.append(QChar::ParagraphSeparator);
        text.append(block.text());
    }
    return text;
}

QMimeData *ExactPlainTextEdit::createMimeDataFromSelection() const
{
    // Line breaks leave as the platform's plain-text line ends; the box's own
    // wrapping leaves nothing; every other character, no-break spaces
    // included, leaves exactly as it is.
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    QString text;
    for (QTextBlock block = document()->findBlock(start);
         block.isValid() && block.position() <= end; block = block.next()) {
        if (block.position() > start && block.userState() != kSoftContinuation)
            text.append(QLatin1Char('\n'));
        const int from = qMax(start - block.position(), 0);
        const int to = qMin(end - block.position(), block.length() - 1);
        if (to > from)
            text.append(block.text().mid(from, to - from));
    }
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    auto *mimeData = new QMimeData;
    mimeData->setText(text);
    return mimeData;
}

void ExactPlainTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Soft breaks made for another width would leave short or doubled lines.
    if (wrappedAt_ >= 0 && WrapWidth() != wrappedAt_)
        SetWrappedText(RawText());
}

} // namespace varnelo
