// One run of text shaped by Uniscribe as the box draws it: glyphs with the
// system's font fallback and East Asian font linking, joined scripts joined,
// marks over their letters, right-to-left runs in visual order, and tabs at
// the box's stops. Uniscribe shapes no empty text: an empty line is zero wide
// and draws nothing.
#pragma once

#include <windows.h>

#include <usp10.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace varnelo::win {

class ShapedLine {
public:
    ShapedLine() = default;
    // Shapes text in the font selected into dc; the line is drawn on dc.
    // tabDistance: the distance between tab stops, 0 where text has no tabs.
    ShapedLine(HDC dc, std::u16string_view text, int tabDistance);
    ~ShapedLine();
    ShapedLine(ShapedLine &&other) noexcept;
    ShapedLine &operator=(ShapedLine &&other) noexcept;
    ShapedLine(const ShapedLine &) = delete;
    ShapedLine &operator=(const ShapedLine &) = delete;

    std::u16string_view Text() const { return text_; }
    int Width() const;
    // The x of a caret before text[index], from the line's left edge.
    int CaretX(std::size_t index) const;
    // The caret index nearest to x.
    std::size_t IndexAt(int x) const;
    // Draws the line with its left edge at x and its top at y, clipped to
    // clip, with text[selectionFrom, selectionTo) in the selection's colours.
    void Draw(int x, int y, const RECT &clip, std::size_t selectionFrom,
              std::size_t selectionTo) const;

private:
    std::u16string text_;
    SCRIPT_STRING_ANALYSIS analysis_ = nullptr;
};

} // namespace varnelo::win
