// The web page's door to the core: the worker writes the text as UTF-16 into
// the module's memory and reads the result from there, so nothing is
// converted on the way. What "生成" does is the window's: drop the line
// breaks, then one filler per character.
#include "interleave/FillerStream.h"
#include "interleave/GenerateText.h"
#include "interleave/RandomSources.h"
#include "interleave/SeedText.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A seeded request draws from a generator of its own: the shared one is set
// aside while it runs and put back as it was, so that the unseeded requests
// go on with the stream seeded from the system's randomness.
class OwnGenerator {
public:
    explicit OwnGenerator(std::uint64_t seed) : shared_(varnelo::detail::ProcessGenerator())
    {
        varnelo::SeedRandom(seed);
    }
    ~OwnGenerator() { varnelo::detail::ProcessGenerator() = shared_; }
    OwnGenerator(const OwnGenerator &) = delete;
    OwnGenerator &operator=(const OwnGenerator &) = delete;

private:
    const varnelo::detail::FillerStream shared_;
};

} // namespace

extern "C" {

// Reads a decimal seed written as UTF-16 into *seed, by the same rule as
// varnelo-cli's --seed; returns 0 if it is not one.
EMSCRIPTEN_KEEPALIVE int VarneloReadSeed(const char16_t *digits, std::size_t length,
                                         std::uint64_t *seed)
{
    std::string narrow;
    for (const char16_t unit : std::u16string_view(digits, length)) {
        if (unit > 0x7F)
            return 0;
        narrow.push_back(static_cast<char>(unit));
    }
    const std::optional<std::uint64_t> parsed = varnelo::ParseSeed(narrow);
    if (!parsed)
        return 0;
    *seed = *parsed;
    return 1;
}

// Drops the line breaks of the `length` units at `text` (in place), then
// writes the interleaved text to `out`, which holds 2 * length units; kind
// and unit count in the order of TSuffixKind and TTextUnit. With a seed (not
// null), the fillers are those of varnelo-cli --seed. Returns the number of
// units written.
EMSCRIPTEN_KEEPALIVE std::size_t VarneloGenerate(char16_t *text, std::size_t length, int kind,
                                                 int unit, char16_t *out, const std::uint64_t *seed)
{
    const auto generate = [&] {
        return varnelo::GenerateTextInto(
            text, length, static_cast<varnelo::TSuffixKind>(kind),
            [out](std::size_t) { return out; }, static_cast<varnelo::TTextUnit>(unit));
    };
    if (seed == nullptr)
        return generate();
    const OwnGenerator own(*seed);
    return generate();
}

} // extern "C"
