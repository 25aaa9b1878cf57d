// A measurer for the engine's tests: fixed advances by kind of character, so
// that where lines wrap can be worked out by hand. A cluster is as wide as
// its first code point; a joined run is narrower than its clusters apart.
#pragma once

#include "interleave/Graphemes.h"
#include "textbox/TextMeasurer.h"

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace varnelo::test {

class TestMeasurer : public textbox::TextMeasurer {
public:
    static double AdvanceOf(char32_t code)
    {
        if (code == 0x200B || code == 0x200D || (code >= 0x200E && code <= 0x200F) ||
            (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
            (code >= 0x0300 && code <= 0x036F))
            return 0;
        if (code >= 0x2E80 || code >= 0x1F000)
            return 20;
        return 10;
    }

    double Advance(std::u16string_view run) override
    {
        ++calls;
        // Joined runs (more than one cluster) are 80 % of their clusters apart.
        double width = 0;
        std::size_t clusters = 0;
        for (GraphemeWalker walker(run); !walker.AtEnd(); walker.Next()) {
            if (walker.StartsCluster()) {
                width += AdvanceOf(walker.CodePoint());
                ++clusters;
            }
        }
        return clusters > 1 ? std::floor(width * 0.8) : width;
    }

    // Each unit's caret x, adding each cluster's first code point's advance.
    std::vector<double> Stops(std::u16string_view line)
    {
        std::vector<double> stops(line.size() + 1, 0);
        double x = 0;
        for (GraphemeWalker walker(line); !walker.AtEnd(); walker.Next()) {
            const std::size_t i = walker.Position();
            const char32_t code = walker.CodePoint();
            stops[i] = x;
            if (walker.StartsCluster())
                x += code == u'\t' ? 0 : AdvanceOf(code);
            stops[i + walker.Length()] = x;
        }
        return stops;
    }
    double CaretX(std::u16string_view line, std::size_t index) override
    {
        return Stops(line)[index];
    }
    std::size_t IndexAt(std::u16string_view line, double x) override
    {
        const std::vector<double> stops = Stops(line);
        std::size_t best = 0;
        for (std::size_t i = 0; i < stops.size(); ++i)
            if (std::abs(stops[i] - x) < std::abs(stops[best] - x))
                best = i;
        return best;
    }

    std::size_t calls = 0;
};

} // namespace varnelo::test
