/*
 * Chooses one typeface by testing candidates in order against a sample of Chinese text, then
 * builds fonts from it at the requested heights. The choice is made on first use and kept in a
 * function-local static, so later fonts skip the probing. Probing and measuring each work on a
 * temporary memory device context.
 */
#include "winui/WindowFont.h"

#include "form/FormLayout.h"
#include "winui/WideText.h"

#include <array>

namespace varnelo::win {
namespace {

HFONT CreateFace(const std::wstring &face, int pixelHeight)
{
    LOGFONTW font{};
    font.lfHeight = -pixelHeight; // negative: the characters' height, not the cell's
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // Copies at most 31 characters, as LF_FACESIZE is 32; the zeroed structure supplies the
    // terminating null.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// True when the face, as the system resolves it, has a glyph for every
// character of the window's own texts.
bool DrawsChinese(const std::wstring &face)
{
    const HFONT font = CreateFace(face, 12);
    if (!font)
        return false;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    const std::wstring sample =
        L"生成随机数字字母小写大写退出软件更新在线文本工具关于扫描微信二维码订制高级需求你好，（）"
        L"无法建立单实例锁：确定";
    std::wstring glyphs(sample.size(), L'\0');
    // GDI may substitute another face for an absent name, so the glyphs are tested; the flag marks
    // each missing one as 0xFFFF.
    const DWORD converted =
        GetGlyphIndicesW(dc, sample.c_str(), static_cast<int>(sample.size()),
                         reinterpret_cast<WORD *>(glyphs.data()), GGI_MARK_NONEXISTING_GLYPHS);
    // On failure the call returns GDI_ERROR, which differs from the sample's length, so the face
    // is rejected.
    bool complete = converted == sample.size();
    for (const wchar_t glyph : glyphs)
        complete = complete && glyph != 0xFFFF;
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    return complete;
}

std::wstring PickFace()
{
    const std::array<std::wstring, 9> candidates = {Widen(form::kWindowFontFamily),
                                                    Widen(form::kWindowFontFamilyLatinName),
                                                    L"NSimSun",
                                                    L"AR PL UMing CN",
                                                    L"AR PL UMing TW",
                                                    L"Noto Serif CJK SC",
                                                    L"Noto Sans CJK SC",
                                                    L"Microsoft YaHei",
                                                    L"WenQuanYi Zen Hei"};
    for (const std::wstring &face : candidates) {
        if (DrawsChinese(face))
            return face;
    }
    // With no complete face, the first candidate is used and GDI substitutes as it can.
    return candidates.front();
}

} // namespace

const std::wstring &WindowFontFace()
{
    static const std::wstring face = PickFace();
    return face;
}

HFONT CreateWindowFont(int pixelHeight)
{
    return CreateFace(WindowFontFace(), pixelHeight);
}

TEXTMETRICW FontMetrics(HFONT font)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    // Zeroed, so a failed query yields zeros.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics;
}

} // namespace varnelo::win
