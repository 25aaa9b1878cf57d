// A fresh directory under the system's temporary directory, removed with all
// it holds when the test that made it ends, passed or failed.
#pragma once

#include "tests/support/Unicode.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnelo::test {

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::random_device entropy;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "varnelo-test-%08x%08x", entropy(), entropy());
            if (std::filesystem::create_directory(base / name))
                path_ = base / name;
        }
        if (path_.empty())
            throw std::runtime_error("no temporary directory could be made");
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

    const std::filesystem::path &Path() const { return path_; }

    // The path of name (UTF-8) in the directory.
    std::filesystem::path operator/(std::string_view name) const
    {
        return path_ / PathFromUtf8(name);
    }

    // The names (UTF-8) of everything in the directory, hidden ones too, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            names.push_back(PathToUtf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

} // namespace varnelo::test
