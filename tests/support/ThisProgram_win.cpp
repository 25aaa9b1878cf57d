// The module file name of the process, grown until it fits.
#include "tests/support/ThisProgram.h"

#include <windows.h>

namespace varnelo::test {

std::filesystem::path ThisProgram()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(name.size());
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
        if (length < size) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

} // namespace varnelo::test
