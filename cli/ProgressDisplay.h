// A one-line progress display on standard error for long runs on a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

class ProgressDisplay {
public:
    // Shown only when standard error is a terminal and total is known and large.
    explicit ProgressDisplay(std::uint64_t totalBytes);
    ~ProgressDisplay() { Clear(); }

    void Advance(std::uint64_t bytes);
    void Clear();

private:
    bool enabled_ = false;
    std::size_t shownWidth_ = 0; // of the line on screen, 0 when none is
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};

} // namespace varnelo::cli
