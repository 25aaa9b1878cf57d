// The web page's door to the core: the worker writes the text as UTF-16 into
// the module's memory and reads the result from there, so nothing is
// converted on the way. What "生成" does is the window's: drop the line
// breaks, then one filler per character.
#include "interleave/GenerateText.h"
#include "interleave/RandomSources.h"
#include "interleave/SeedText.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

extern "C" {

// Reseeds the generator from a decimal seed written as UTF-16, by the same
// rule as varnelo-cli's --seed; returns 0 and leaves the generator alone if
// the seed is not one.
EMSCRIPTEN_KEEPALIVE int VarneloSeed(const char16_t *digits, std::size_t length)
{
    std::string narrow;
    for (const char16_t unit : std::u16string_view(digits, length)) {
        if (unit > 0x7F)
            return 0;
        narrow.push_back(static_cast<char>(unit));
    }
    const std::optional<std::uint64_t> seed = varnelo::ParseSeed(narrow);
    if (!seed)
        return 0;
    varnelo::SeedRandom(*seed);
    return 1;
}

// Drops the line breaks of the `length` units at `text` (in place), then
// writes the interleaved text to `out`, which holds 2 * length units; kind
// and unit count in the order of TSuffixKind and TTextUnit. Returns the
// number of units written.
EMSCRIPTEN_KEEPALIVE std::size_t VarneloGenerate(char16_t *text, std::size_t length, int kind,
                                                 int unit, char16_t *out)
{
    return varnelo::GenerateTextInto(
        text, length, static_cast<varnelo::TSuffixKind>(kind), [out](std::size_t) { return out; },
        static_cast<varnelo::TTextUnit>(unit));
}

} // extern "C"
