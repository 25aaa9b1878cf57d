// Window classes are registered once per instance: the first window of a
// class registers it, every later one finds it there.
#pragma once

#include <windows.h>

#include <functional>

namespace varnelo::win {

// Registers the class name in instance unless it has it already, with what
// describe fills in (called only then: icons are loaded once); returns name.
const wchar_t *RegisterClassIfMissing(HINSTANCE instance, const wchar_t *name,
                                      const std::function<void(WNDCLASSEXW &)> &describe);

} // namespace varnelo::win
