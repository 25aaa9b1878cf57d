// Where an input method shows the text being composed in a view that draws
// its own text: at the caret, in the view's font, as over an edit control.
#pragma once

#include <windows.h>

namespace varnelo::win {

// The composition starts at point (client coordinates), the caret's place.
void PlaceComposition(HWND window, POINT point);
// The composition is written in font.
void SetCompositionFont(HWND window, HFONT font);

} // namespace varnelo::win
