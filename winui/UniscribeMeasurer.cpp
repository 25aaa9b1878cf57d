/*
 * Keeps one shaped line, so repeated caret and hit questions about the same text shape it once.
 */
#include "winui/UniscribeMeasurer.h"

#include <cmath>

namespace varnelo::win {

UniscribeMeasurer::UniscribeMeasurer() : dc_(CreateCompatibleDC(nullptr)) {}

UniscribeMeasurer::~UniscribeMeasurer()
{
    line_ = {};
    DeleteDC(dc_);
}

void UniscribeMeasurer::SetFont(HFONT font)
{
    // The kept line is matched by its text alone, so a new font must empty it.
    line_ = {};
    SelectObject(dc_, font);
}

void UniscribeMeasurer::SetTabDistance(int distance)
{
    line_ = {};
    tabDistance_ = distance > 0 ? distance : 1;
}

double UniscribeMeasurer::Advance(std::u16string_view run)
{
    // Shaped afresh with tab distance 0, leaving the kept line alone.
    return ShapedLine(dc_, run, 0).Width();
}

const ShapedLine &UniscribeMeasurer::Line(std::u16string_view line)
{
    if (line_.Text() != line)
        line_ = ShapedLine(dc_, line, tabDistance_);
    return line_;
}

double UniscribeMeasurer::CaretX(std::u16string_view line, std::size_t index)
{
    return Line(line).CaretX(index);
}

std::size_t UniscribeMeasurer::IndexAt(std::u16string_view line, double x)
{
    // Rounds to the nearest pixel: 10.6 becomes 11.
    return Line(line).IndexAt(static_cast<int>(std::lround(x)));
}

} // namespace varnelo::win
