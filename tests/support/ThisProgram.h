// Where this test program is, to find the programs it runs: the build names
// them relative to it, as Linux and Windows (under Wine) spell the build tree's
// absolute paths differently.
#pragma once

#include "tests/support/Unicode.h"

#include <filesystem>
#include <string>

namespace varnelo::test {

std::filesystem::path ThisProgram();

// A program at relative (UTF-8) from this program's directory, as a UTF-8 path.
inline std::string ProgramBesideThisOne(std::string_view relative)
{
    const std::filesystem::path path = ThisProgram().parent_path() / PathFromUtf8(relative);
    return PathToUtf8(path.lexically_normal().make_preferred());
}

} // namespace varnelo::test
