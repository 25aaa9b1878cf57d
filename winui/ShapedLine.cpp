/*
 * Shapes one line of text with Uniscribe's ScriptString functions, then measures, hit-tests and
 * draws from that single analysis. The constructor makes the analysis, the object owns it, a move
 * hands it over and the destructor frees it. A null analysis stands for empty text, failed shaping
 * or a moved-from line: measurements then give 0 and Draw does nothing. A non-null one means the
 * text has at least one unit, which CaretX relies on when it subtracts 1 from the size.
 */
#include "winui/ShapedLine.h"

#include <algorithm>
#include <utility>

namespace varnelo::win {

ShapedLine::ShapedLine(HDC dc, std::u16string_view text, int tabDistance) : text_(text)
{
    if (text_.empty())
        return;
    int stop = tabDistance;
    // One stop value: every stop that far from the last, in device units (scale 4).
    SCRIPT_TABDEF tabs{1, 4, &stop, 0};
    const auto length = static_cast<int>(text_.size());
    // -1 says the text is Unicode. The glyph room is one and a half times the length plus 16, so
    // 10 units get 31.
    const HRESULT shaped = ScriptStringAnalyse(
        dc, text_.data(), length, length * 3 / 2 + 16, -1,
        SSA_GLYPHS | SSA_FALLBACK | SSA_LINK | (tabDistance > 0 ? SSA_TAB : 0), 0, nullptr, nullptr,
        nullptr, tabDistance > 0 ? &tabs : nullptr, nullptr, &analysis_);
    if (FAILED(shaped))
        analysis_ = nullptr;
}

ShapedLine::~ShapedLine()
{
    if (analysis_)
        ScriptStringFree(&analysis_);
}

ShapedLine::ShapedLine(ShapedLine &&other) noexcept
    : text_(std::move(other.text_)), analysis_(std::exchange(other.analysis_, nullptr))
{
}

ShapedLine &ShapedLine::operator=(ShapedLine &&other) noexcept
{
    // Without this check a line moved onto itself would free its own analysis.
    if (this != &other) {
        if (analysis_)
            ScriptStringFree(&analysis_);
        text_ = std::move(other.text_);
        analysis_ = std::exchange(other.analysis_, nullptr);
    }
    return *this;
}

int ShapedLine::Width() const
{
    if (!analysis_)
        return 0;
    const SIZE *size = ScriptString_pSize(analysis_);
    return size ? size->cx : 0;
}

int ShapedLine::CaretX(std::size_t index) const
{
    if (!analysis_)
        return 0;
    int x = 0;
    // The end of the text: the trailing edge of its last character.
    if (index >= text_.size())
        ScriptStringCPtoX(analysis_, static_cast<int>(text_.size()) - 1, TRUE, &x);
    else
        ScriptStringCPtoX(analysis_, static_cast<int>(index), FALSE, &x);
    return x;
}

// A hit on the trailing half of character 2 gives 2 + 1 = 3, the caret after it.
std::size_t ShapedLine::IndexAt(int x) const
{
    if (!analysis_)
        return 0;
    int character = 0;
    int trailing = 0;
    if (FAILED(ScriptStringXtoCP(analysis_, x, &character, &trailing)))
        return 0;
    // Left of the text: -1 and its trailing edge; right of it: its length.
    const long long index = static_cast<long long>(character) + trailing;
    return static_cast<std::size_t>(std::clamp(index, 0LL, static_cast<long long>(text_.size())));
}

void ShapedLine::Draw(int x, int y, const RECT &clip, std::size_t selectionFrom,
                      std::size_t selectionTo) const
{
    if (!analysis_)
        return;
    // Indexes past the end are cut to the length: 2 to 99 in 5 units selects 2 to 5.
    const auto from = static_cast<int>(std::min(selectionFrom, text_.size()));
    const auto to = static_cast<int>(std::min(selectionTo, text_.size()));
    ScriptStringOut(analysis_, x, y, ETO_CLIPPED, &clip, from, to, FALSE);
}

} // namespace varnelo::win
