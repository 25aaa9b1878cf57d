// The window's font: "宋体" where Windows has it, otherwise the first installed
// CJK face that really draws Chinese (checked glyph by glyph, never boxes).
#pragma once

#include <windows.h>

#include <string>

namespace varnelo::win {

// A regular font of that pixel height; the caller deletes it.
HFONT CreateWindowFont(int pixelHeight);

// The face CreateWindowFont picks (the same for every size).
const std::wstring &WindowFontFace();

// The metrics of any font, as a screen's device context gives them.
TEXTMETRICW FontMetrics(HFONT font);

} // namespace varnelo::win
