#include "winui/LineBreaks.h"

#include "winui/LineLayout.h"

#include <windows.h>

#include <usp10.h>

#include <algorithm>
#include <vector>

namespace varnelo::win {
namespace {

// Short pieces: ScriptBreak's working arrays then stay in the cache.
constexpr std::size_t kPiece = 2048;
// Context on either side; the rules look no further than a run of spaces.
constexpr std::size_t kContext = 128;
static_assert(kContext <= kBreakContext);

void SetBit(std::uint64_t *bits, std::size_t at)
{
    bits[at / 64] |= std::uint64_t{1} << (at % 64);
}

} // namespace

void FindLineBreaks(std::u16string_view text, std::size_t from, std::size_t to,
                    std::uint64_t *softBreak, std::uint64_t *charStop)
{
    // One analysis for the whole text: the rules depend on the characters'
    // break classes, and itemizing mixed Chinese and Latin text would make a
    // run of nearly every character.
    SCRIPT_ANALYSIS analysis{};
    std::vector<SCRIPT_LOGATTR> attributes(kPiece + 2 * kContext);
    for (std::size_t piece = from; piece < to; piece += kPiece) {
        const std::size_t pieceEnd = std::min(to, piece + kPiece);
        const std::size_t windowStart = piece > kContext ? piece - kContext : 0;
        const std::size_t windowEnd = std::min(text.size(), pieceEnd + kContext);
        const auto *units = reinterpret_cast<const WCHAR *>(text.data() + windowStart);
        if (FAILED(ScriptBreak(units, static_cast<int>(windowEnd - windowStart), &analysis,
                               attributes.data()))) {
            // No rules to be had: every character stands alone.
            for (std::size_t at = piece; at < pieceEnd; ++at) {
                SetBit(softBreak, at);
                SetBit(charStop, at);
            }
            continue;
        }
        for (std::size_t at = piece; at < pieceEnd; ++at) {
            const SCRIPT_LOGATTR &attribute = attributes[at - windowStart];
            if (attribute.fSoftBreak)
                SetBit(softBreak, at);
            if (attribute.fCharStop)
                SetBit(charStop, at);
        }
    }
}

} // namespace varnelo::win
