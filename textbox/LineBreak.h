// PLACEHOLDER until the UAX #14 work lands: breaks after spaces only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>
namespace varnelo::textbox {
enum class BreakAction : std::uint8_t { Prohibited, Allowed, Mandatory };
inline constexpr std::size_t kLineBreakLookahead = 32;
class LineBreaker {
public:
    BreakAction Next(std::u16string_view text, std::size_t at)
    {
        const char16_t c = text[at];
        const char16_t prev = prev_;
        prev_ = c;
        if (at == 0 && !started_) {
            started_ = true;
            return BreakAction::Prohibited;
        }
        started_ = true;
        if (prev == u'\n' || prev == u'\u2029' || prev == u'\u2028' ||
            (prev == u'\r' && c != u'\n'))
            return BreakAction::Mandatory;
        if ((prev == u' ' && c != u' ') || prev >= 0x3000)
            return BreakAction::Allowed;
        return BreakAction::Prohibited;
    }
    bool operator==(const LineBreaker &) const = default;

private:
    char16_t prev_ = 0;
    bool started_ = false;
};
inline void FindLineBreaks(std::u16string_view text, std::vector<BreakAction> &out)
{
    out.assign(text.size(), BreakAction::Prohibited);
    LineBreaker b;
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = b.Next(text, i);
}
} // namespace varnelo::textbox
