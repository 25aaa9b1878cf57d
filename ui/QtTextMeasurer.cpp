/*
 * Shapes text into a single unwrapped line and reads widths and caret positions from it. Advance
 * lays out its run afresh on each call, while CaretX and IndexAt share one kept layout, so
 * repeated questions about the same line shape it once. Both paths go through Prepare, which gives
 * them the same font and options.
 */
#include "ui/QtTextMeasurer.h"

#include <QTextOption>

namespace varnelo {

QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view ToU16(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
}

void QtTextMeasurer::SetFont(const QFont &font)
{
    font_ = font;
    line_.reset();
}

void QtTextMeasurer::SetTabDistance(qreal distance)
{
    tabDistance_ = distance;
    line_.reset();
}

void QtTextMeasurer::Prepare(QTextLayout &layout) const
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(tabDistance_);
    layout.setFont(font_);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

double QtTextMeasurer::Advance(std::u16string_view run)
{
    QTextLayout layout(ToQString(run));
    Prepare(layout);
    return layout.lineCount() > 0 ? layout.lineAt(0).horizontalAdvance() : 0;
}

const QTextLayout &QtTextMeasurer::LineLayout(std::u16string_view line)
{
    const QString text = ToQString(line);
    // Only the text is compared, so a change of font or tab distance has to drop line_, as both
    // setters do.
    if (!line_ || line_->text() != text) {
        line_ = std::make_unique<QTextLayout>(text);
        Prepare(*line_);
    }
    return *line_;
}

double QtTextMeasurer::CaretX(std::u16string_view line, std::size_t index)
{
    const QTextLayout &layout = LineLayout(line);
    if (layout.lineCount() == 0)
        return 0;
    // cursorToX may move the index it is given to a valid cursor position, so it gets a local
    // copy.
    int cursor = static_cast<int>(index);
    return layout.lineAt(0).cursorToX(&cursor);
}

std::size_t QtTextMeasurer::IndexAt(std::u16string_view line, double x)
{
    const QTextLayout &layout = LineLayout(line);
    if (layout.lineCount() == 0)
        return 0;
    // Rounds to the nearer edge of the character under x, so a point in its second half gives the
    // position beyond it.
    return static_cast<std::size_t>(
        layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters));
}

} // namespace varnelo
