// The multi-line text box of the Windows edition: a window class of its own
// over the shared text-box engine, which holds the text, wraps it and moves
// the caret; the box shapes and draws only the lines in view with Uniscribe,
// so that a text of tens of millions of characters is shown at once. It
// answers the edit control's messages that the window and its tests use
// (WM_SETTEXT, WM_GETTEXT, EM_GETSEL, EM_SETSEL, EM_REPLACESEL, the clipboard
// messages, undo) and keeps the edit control's look.
#pragma once

#include "textbox/TextStorage.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace varnelo::win {

// Registers the class once; returns its name.
const wchar_t *TextViewClassName(HINSTANCE instance);

// Replaces the whole text.
void SetTextViewText(HWND view, std::u16string_view text);
// Replaces the whole text with what write puts straight into the box's buffer.
void SetTextViewTextWith(HWND view, const textbox::TextWriter &write);

// The text as it stands; valid until the next change.
std::u16string_view TextViewText(HWND view);

// Lays out the whole text now; returns the number of lines.
inline constexpr UINT TVM_WAITLAYOUT = WM_USER + 0x201;
// Nonzero when the whole text is laid out.
inline constexpr UINT TVM_LAYOUTDONE = WM_USER + 0x202;
// Posted by the box to itself when an action found too little memory and
// changed nothing: it then tells the user in the window's error box.
inline constexpr UINT TVM_OUTOFMEMORY = WM_USER + 0x203;

} // namespace varnelo::win
