/*
 * Looks the class up by name and registers it on a miss, handing back the caller's name pointer
 * either way.
 */
#include "winui/WindowClass.h"

namespace varnelo::win {

const wchar_t *RegisterClassIfMissing(HINSTANCE instance, const wchar_t *name,
                                      const std::function<void(WNDCLASSEXW &)> &describe)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, name, &existing))
        return name;
    WNDCLASSEXW description{};
    description.hInstance = instance;
    describe(description);
    // Set after describe, so a callback that overwrites the whole structure cannot change these
    // three fields.
    description.cbSize = sizeof(description);
    description.hInstance = instance;
    description.lpszClassName = name;
    RegisterClassExW(&description);
    return name;
}

} // namespace varnelo::win
