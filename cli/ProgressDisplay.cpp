#include "cli/ProgressDisplay.h"

#include "cli/Platform.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace varnelo::cli {
namespace {

constexpr std::uint64_t kThreshold = 64ULL << 20;
constexpr auto kInterval = std::chrono::milliseconds(200);

} // namespace

ProgressDisplay::ProgressDisplay(std::uint64_t totalBytes)
    : enabled_(totalBytes > kThreshold && platform::StandardErrorIsTerminal()), total_(totalBytes),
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
    char line[80];
    const int length =
        std::snprintf(line, sizeof line, "\r%.0f MB  %3.0f%%  %.0f MB/s ", megabytes,
                      100.0 * static_cast<double>(done_) / static_cast<double>(total_),
                      seconds > 0 ? megabytes / seconds : 0.0);
    if (length <= 0)
        return;
    const std::string_view shown(line, std::min(sizeof line - 1, static_cast<std::size_t>(length)));
    platform::WriteToStandardError(shown);
    shownWidth_ = shown.size();
}

void ProgressDisplay::Clear()
{
    if (shownWidth_ > 0) {
        platform::EraseStatusLine(shownWidth_);
        shownWidth_ = 0;
    }
}

} // namespace varnelo::cli
