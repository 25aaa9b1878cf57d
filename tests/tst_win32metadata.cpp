// What Windows reads from varnelo.exe and varnelo-cli.exe themselves: version,
// names, icon, manifest.
#include "tests/support/ThisProgram.h"
#include "tests/support/Unicode.h"

#include <doctest/doctest.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace varnelo::test;

namespace {

// Examines the two built programs as files, without running them. VersionInfo copies a program's
// version block and StringValue looks up single strings in it, while Resource copies raw bytes,
// such as the manifest, out of a module loaded as data. The expected version comes from the
// build's VARNELO_PROJECT_VERSION, and the expected names from kPrograms.
struct Program {
    const char *relativePath;
    std::wstring fileName;
    std::wstring description;
};

// The order matters: the tests for a single program take the window as entry 0 and the command
// line as entry 1.
const std::array<Program, 2> kPrograms = {{
    {VARNELO_BINARY, L"varnelo.exe", L"Varnelo"},
    {VARNELO_CLI, L"varnelo-cli.exe", L"Varnelo command line"},
}};

std::wstring PathOf(const Program &program)
{
    return PathFromUtf8(ProgramBesideThisOne(program.relativePath)).wstring();
}

std::vector<char> VersionInfo(const std::wstring &path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<char> info(size);
    // A missing block and a failed read both end as an empty vector, which the caller has to check
    // before looking anything up.
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

std::wstring StringValue(const std::vector<char> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    // Strings are filed under a block named for language and code page, in hexadecimal. One stored
    // only under another block is not found and reads as empty, which fails the comparison.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    // The value points into info; returning a wstring copies it up to its terminating zero.
    return static_cast<const wchar_t *>(value);
}

// A resource of the program's file, as bytes; empty when it has none.
std::string Resource(HMODULE module, int id, int type)
{
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (!found)
        return {};
    // The pointer is good only while the module is loaded, so the bytes are copied; the caller may
    // then free the module and keep the string.
    const char *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
    return {bytes, SizeofResource(module, found)};
}

// project()'s version, as CMake gives it to this test, in its four parts.
std::array<WORD, 4> ProjectVersion()
{
    // Parts the version text leaves out stay zero: "1.2" gives 1, 2, 0, 0.
    std::array<WORD, 4> parts{};
    std::sscanf(VARNELO_PROJECT_VERSION, "%hu.%hu.%hu.%hu", &parts[0], &parts[1], &parts[2],
                &parts[3]);
    return parts;
}

} // namespace

TEST_CASE("each program's version resource names the product, its makers and the version")
{
    const std::wstring version = PathFromUtf8(VARNELO_PROJECT_VERSION).wstring();
    const std::array<WORD, 4> parts = ProjectVersion();
    for (const Program &program : kPrograms) {
        CAPTURE(PathToUtf8(program.fileName));
        const std::vector<char> info = VersionInfo(PathOf(program));
        // Stops the test here, since the lookups below need a block to read.
        REQUIRE_FALSE(info.empty());

        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        REQUIRE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        // MAKELONG takes the low word first, so the major number lands in the high word: 1.2
        // becomes 0x00010002.
        CHECK(fixed->dwFileVersionMS == MAKELONG(parts[1], parts[0]));
        CHECK(fixed->dwFileVersionLS == MAKELONG(parts[3], parts[2]));
        CHECK(fixed->dwProductVersionMS == fixed->dwFileVersionMS);
        CHECK(fixed->dwProductVersionLS == fixed->dwFileVersionLS);
        CHECK(fixed->dwFileType == VFT_APP);

        CHECK(StringValue(info, L"FileVersion") == version);
        CHECK(StringValue(info, L"ProductVersion") == version);
        CHECK(StringValue(info, L"ProductName") == L"Varnelo");
        CHECK(StringValue(info, L"FileDescription") == program.description);
        CHECK(StringValue(info, L"OriginalFilename") == program.fileName);
        CHECK(StringValue(info, L"CompanyName") == L"The Varnelo developers");
        CHECK(StringValue(info, L"LegalCopyright") == L"Copyright (c) 2026 The Varnelo developers");
    }
}

TEST_CASE("each program asks for no elevation and carries the icon")
{
    for (const Program &program : kPrograms) {
        CAPTURE(PathToUtf8(program.fileName));
        // Loaded as data, the program's code does not run, yet its resources can be found as in a
        // normal module.
        const HMODULE module =
            LoadLibraryExW(PathOf(program).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        REQUIRE(module != nullptr);
        const std::string manifest = Resource(module, 1, 24);
        // The manifest is searched as plain text, so quotes and spacing count: the same setting
        // written another way would fail.
        CHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
        CHECK(manifest.find("uiAccess=\"false\"") != std::string::npos);
        CHECK(manifest.find(std::string("version=\"") + VARNELO_PROJECT_VERSION + "\"") !=
              std::string::npos);
        CHECK_FALSE(Resource(module, 1, 14).empty()); // the icon group
        // Reached even after a failed CHECK, which records the failure and goes on; only REQUIRE
        // leaves early, and then nothing was loaded.
        FreeLibrary(module);
    }
}

TEST_CASE("the window asks for the version 6 controls and each monitor's resolution, and holds "
          "the about picture")
{
    const HMODULE module =
        LoadLibraryExW(PathOf(kPrograms[0]).c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(module != nullptr);
    const std::string manifest = Resource(module, 1, 24);
    // Name and version are sought as one piece, so the version has to belong to this very
    // dependency.
    CHECK(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
          std::string::npos);
    // Drawn at each monitor's resolution rather than stretched by the system.
    CHECK(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>") != std::string::npos);
    // Read by Windows versions that do not know the dpiAwareness element, so both settings are
    // needed.
    CHECK(manifest.find(">true/pm</dpiAware>") != std::string::npos);
    CHECK_FALSE(Resource(module, 2, 10).empty()); // the picture
    FreeLibrary(module);
}

TEST_CASE("the command line takes long paths and UTF-8 as its code page")
{
    const HMODULE module =
        LoadLibraryExW(PathOf(kPrograms[1]).c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(module != nullptr);
    const std::string manifest = Resource(module, 1, 24);
    CHECK(manifest.find(">true</longPathAware>") != std::string::npos);
    // With this, the process's ANSI code page is UTF-8, so narrow arguments and the A functions
    // carry any Unicode text.
    CHECK(manifest.find(">UTF-8</activeCodePage>") != std::string::npos);
    FreeLibrary(module);
}
