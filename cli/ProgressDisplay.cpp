/*
 * Counts the bytes handled and now and then redraws one status line over itself. The constructor
 * decides once whether anything is shown; the count goes on either way. Clear has to run before
 * other text goes to the terminal, or the two would share a line.
 */
#include "cli/ProgressDisplay.h"

#include "cli/Platform.h"
#include "cli/Translation.h"

#include <algorithm>
#include <cstdio>
#include <string>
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
    const auto number = [](const char *format, double value) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, format, value);
        // snprintf returns the length it wanted, or a negative number on failure, so it is held to
        // what the buffer can contain.
        return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 31)));
    };
    std::string shown = "\r";
    // total_ is above the threshold here, so the division is sound. With 50,000,000 of 200,000,000
    // bytes after 2 seconds this shows 50 MB, 25% and 25 MB/s.
    shown +=
        Fill(Tr("%1 MB  %2%  %3 MB/s"),
             {number("%.0f", megabytes),
              number("%3.0f", 100.0 * static_cast<double>(done_) / static_cast<double>(total_)),
              number("%.0f", seconds > 0 ? megabytes / seconds : 0.0)});
    // Covers the old last character when the line gets one shorter, as from 100 to 99 MB/s.
    shown += ' ';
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
