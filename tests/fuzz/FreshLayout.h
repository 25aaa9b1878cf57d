// The text-box fuzz targets' oracle: a layout of the same text laid out
// afresh from its start, the general way (without the fast way through plain
// runs), which a box's layout, kept up to date edit by edit, must equal. It
// measures with the box's own width table: a table is 256 KB, more than a
// script's steps cost to fill, and its widths are the measurer's either way.
#pragma once

#include "textbox/LineBreak.h"
#include "textbox/TextBoxModel.h"
#include "textbox/WrapLayout.h"

#include <cstddef>

namespace varnelo::fuzz {

class FreshLayout {
public:
    explicit FreshLayout(textbox::TextBoxModel &box) : layout_(box.Storage(), box.Widths())
    {
        layout_.SetFastRuns(false);
    }

    // Whether the lines around the units [from, to) start where a fresh
    // layout's do: from the line before the first one whose start the
    // line-break rules decide looking into them, to the line after the
    // first one that starts past what they look at. An edit changes no
    // other line when the layout keeps up.
    bool SameAround(textbox::WrapLayout &layout, std::size_t from, std::size_t to)
    {
        Restart(layout);
        const std::size_t reach = textbox::kLineBreakLookahead + 1;
        const std::size_t first = layout_.LineOf(from > reach ? from - reach : 0);
        const std::size_t last = layout_.LineOf(to + reach) + 1;
        return SameLines(layout, first > 0 ? first - 1 : 0, last);
    }

    // Whether every line starts where a fresh layout's does, and there are as many.
    bool SameEverywhere(textbox::WrapLayout &layout)
    {
        Restart(layout);
        return layout.LineCount() == layout_.LineCount() &&
               SameLines(layout, 0, layout_.LineCount());
    }

private:
    void Restart(const textbox::WrapLayout &layout)
    {
        if (layout_.Width() != layout.Width() || layout_.TabDistance() != layout.TabDistance())
            layout_.SetWidth(layout.Width(), layout.TabDistance());
        else
            layout_.Reset();
    }

    // Lines [first, last): the same starts and rules' memory there, the same
    // last line, none longer than the engine's bound.
    bool SameLines(textbox::WrapLayout &layout, std::size_t first, std::size_t last)
    {
        for (std::size_t line = first; line < last; ++line) {
            const bool has = layout_.HasLine(line);
            if (layout.HasLine(line) != has)
                return false;
            if (!has)
                return true;
            if (!(layout.StartOf(line) == layout_.StartOf(line)))
                return false;
            if (layout.LineLimit(line) - layout.LineStartOf(line) >
                textbox::WrapLayout::kMaxLineUnits)
                return false;
        }
        return true;
    }

    textbox::WrapLayout layout_;
};

} // namespace varnelo::fuzz
