// What Windows reads from varnelo.exe itself: version, names, icon, manifest.
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace varnelo::test;

namespace {

const std::wstring kProgram = PathFromUtf8(ProgramBesideThisOne(VARNELO_BINARY)).wstring();

std::wstring StringValue(const std::vector<char> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return static_cast<const wchar_t *>(value);
}

} // namespace

TEST_CASE("the version resource names the product and version 1.0.0.0")
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &handle);
    REQUIRE(size > 0);
    std::vector<char> info(size);
    REQUIRE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    CHECK(fixed->dwFileVersionMS == MAKELONG(0, 1));
    CHECK(fixed->dwFileVersionLS == 0);
    CHECK(fixed->dwProductVersionMS == MAKELONG(0, 1));
    CHECK(fixed->dwProductVersionLS == 0);

    CHECK(StringValue(info, L"FileVersion") == L"1.0.0.0");
    CHECK(StringValue(info, L"ProductVersion") == L"1.0.0.0");
    CHECK(StringValue(info, L"ProductName") == L"Varnelo");
    CHECK(StringValue(info, L"FileDescription") == L"Varnelo");
}

TEST_CASE("the manifest asks for no elevation and the version 6 controls; the icon is there")
{
    const HMODULE module = LoadLibraryExW(
        kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(module != nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    REQUIRE(found != nullptr);
    const char *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
    const std::string manifest(bytes, SizeofResource(module, found));
    CHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
    CHECK(manifest.find("uiAccess=\"false\"") != std::string::npos);
    CHECK(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
          std::string::npos);
    CHECK(manifest.find("version=\"1.0.0.0\"") != std::string::npos);
    CHECK(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) !=
          nullptr); // icon group
    CHECK(FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(10)) != nullptr); // picture
    FreeLibrary(module);
}
