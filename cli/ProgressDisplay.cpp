#include "cli/ProgressDisplay.h"

#include <cstdio>
#include <unistd.h>

namespace varnelo::cli {
namespace {

constexpr std::uint64_t kThreshold = 64ULL << 20;
constexpr auto kInterval = std::chrono::milliseconds(200);

} // namespace

ProgressDisplay::ProgressDisplay(std::uint64_t totalBytes)
    : enabled_(totalBytes > kThreshold && isatty(STDERR_FILENO)), total_(totalBytes),
      start_(std::chrono::steady_clock::now()), lastShown_(start_)
{
}

void ProgressDisplay::Advance(std::uint64_t bytes)
{
    done_ += bytes;
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown_ < kInterval)
        return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double megabytes = static_cast<double>(done_) / 1e6;
    std::fprintf(stderr, "\r%.0f MB  %3.0f%%  %.0f MB/s ", megabytes,
                 100.0 * static_cast<double>(done_) / static_cast<double>(total_),
                 seconds > 0 ? megabytes / seconds : 0.0);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressDisplay::Clear()
{
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace varnelo::cli
