// Fuzz target for varnelo-cli's fast way through plain text: generating, in
// pieces of any size, must give what the full segmenter gives one code point
// at a time, with the same fillers. The text is drawn from characters that the
// fast path takes (ASCII, ideographs, punctuation behind lead bytes that stop
// a run, emoji that stand alone) and, less often, from those it must leave to
// the segmenter (marks, joiners, skin tones, flags, jamo, prepended and Indic
// letters, line breaks), so that runs start and stop at every place a vector
// block can put them. Restoring with plain runs must give what restoring
// without them gives, on generated text and on the text itself.
#include "cli/TextProcessor.h"
#include "interleave/GraphemeBreak.h"
#include "interleave/LineBreak.h"
#include "interleave/RandomSources.h"
#include "interleave/Utf8.h"
#include "tests/fuzz/TextInPieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace varnelo;
using fuzz::Bytes;

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPlain[] = {
    "a"sv,
    "Z"sv,
    "0"sv,
    " "sv,
    "~"sv,
    "\t"sv,
    "\0"sv,
    "\xE4\xBD\xA0"sv,     // 你
    "\xE7\x95\x8C"sv,     // 界
    "\xEF\xBC\x8C"sv,     // fullwidth comma, behind a stopping lead byte
    "\xE3\x80\x82"sv,     // ideographic full stop, likewise
    "\xE2\x80\x94"sv,     // em dash, likewise with code points
    "\xC3\xA9"sv,         // é
    "\xC2\xA9"sv,         // ©, pictographic
    "\xF0\xA0\x80\x80"sv, // an ideograph beyond the BMP
    "\xF0\x9F\x98\x80"sv, // 😀
};

constexpr std::string_view kSpecial[] = {
    "\xCC\x81"sv,         // combining acute
    "\xE2\x80\x8D"sv,     // ZWJ
    "\xF0\x9F\x8F\xBB"sv, // skin tone
    "\xF0\x9F\x87\xA8"sv, // regional indicator C
    "\xF0\x9F\x87\xB3"sv, // regional indicator N
    "\xE1\x84\x80"sv,     // Hangul L
    "\xE1\x85\xA1"sv,     // Hangul V
    "\xE1\x86\xA8"sv,     // Hangul T
    "\xEA\xB0\x80"sv,     // Hangul LV
    "\xD8\x80"sv,         // Prepend
    "\xE0\xA4\x95"sv,     // Devanagari consonant
    "\xE0\xA5\x8D"sv,     // virama
    "\xE0\xA4\xBE"sv,     // vowel sign, a spacing mark
    "\xEF\xB8\x8F"sv,     // variation selector 16
    "\xE3\x82\x99"sv,     // combining kana voiced mark
    "\xEF\xBE\x9E"sv,     // halfwidth voiced mark
    "\r"sv,
    "\n"sv,
    "\xE2\x80\xA8"sv, // line separator
    "\xE2\x80\xA9"sv, // paragraph separator
};

constexpr std::size_t kChunks[] = {std::size_t{1} << 20, 33, 64, 100, 7, 1000};

// What the full segmenter makes of text, one code point at a time, with the
// given fillers in order.
Bytes Segmented(const Bytes &text, TTextUnit unit, bool keepLines,
                const std::vector<char16_t> &fillers)
{
    Bytes out;
    detail::GraphemeCursor cursor;
    bool open = false;
    std::size_t next = 0;
    const auto putFiller = [&]() { out.push_back(static_cast<std::uint8_t>(fillers[next++])); };
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = DecodeUtf8(&text[at]);
        const std::size_t length = Utf8SequenceLength(text[at]);
        const auto bytes = text.begin() + static_cast<std::ptrdiff_t>(at);
        at += length;
        if (IsLineBreak(code)) {
            if (keepLines) {
                if (open)
                    putFiller();
                open = false;
                cursor = {};
                out.insert(out.end(), bytes, bytes + static_cast<std::ptrdiff_t>(length));
            }
            continue;
        }
        const detail::GraphemeProperties properties = detail::PropertiesOf(code);
        if (open && (unit == TTextUnit::tuCodePoint || cursor.BreaksBefore(properties))) {
            putFiller();
            open = false;
        }
        cursor.Take(properties);
        out.insert(out.end(), bytes, bytes + static_cast<std::ptrdiff_t>(length));
        open = true;
    }
    if (open)
        putFiller();
    return out;
}

struct Restored {
    Bytes text;
    std::optional<std::pair<std::uint64_t, std::string>> error; // where and what
};

// Restores in pieces up to the first error, which stands as it was reported.
Restored RestoreInPieces(cli::TextProcessor &processor, const Bytes &text, std::size_t chunk)
{
    Restored restored;
    std::optional<cli::RestoreError> error;
    for (std::size_t at = 0; at < text.size() && !error;) {
        std::size_t end = std::min(text.size(), at + chunk);
        while (end < text.size() && (text[end] & 0xC0) == 0x80)
            ++end;
        const std::size_t start = restored.text.size();
        restored.text.resize(start + 2 * (end - at) + cli::kProcessSlack);
        std::size_t written = 0;
        error = processor.Process(std::span(text).subspan(at, end - at),
                                  restored.text.data() + start, written);
        restored.text.resize(start + (error ? 0 : written));
        at = end;
    }
    if (!error) {
        std::uint8_t last[4];
        std::size_t lastBytes = 0;
        error = processor.Finish(last, lastBytes);
    }
    if (error)
        restored.error.emplace(error->characterOffset, error->problem);
    return restored;
}

// The text less the line breaks that generating drops.
Bytes Kept(const Bytes &text, bool keepLines)
{
    Bytes kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text[at]);
        if (keepLines || !IsLineBreak(DecodeUtf8(&text[at])))
            kept.insert(kept.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                        text.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the options and the pieces; each other byte a
    // character, three times in four a plain one.
    const std::uint8_t control = data[0];
    const TTextUnit unit = (control & 1) != 0 ? TTextUnit::tuCodePoint : TTextUnit::tuGrapheme;
    const bool keepLines = (control & 2) != 0;
    const auto kind = static_cast<TSuffixKind>((control >> 2) % 4);
    const std::size_t chunk = kChunks[(control >> 4) % std::size(kChunks)];
    Bytes text;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t byte = data[i];
        const std::string_view piece = (byte & 0xC0) != 0 ? kPlain[byte % std::size(kPlain)]
                                                          : kSpecial[byte % std::size(kSpecial)];
        text.insert(text.end(), piece.begin(), piece.end());
    }

    const std::uint64_t seed = control;
    std::vector<char16_t> fillers(size);
    SeedRandom(seed);
    DrawFillers(kind, fillers.data(), fillers.size());
    const Bytes expected = Segmented(text, unit, keepLines, fillers);

    SeedRandom(seed);
    cli::TextProcessor generate({cli::Direction::Generate, kind, keepLines, unit});
    Bytes generated;
    if (!fuzz::ProcessWhole(generate, text, chunk, generated) || generated != expected)
        std::abort();

    // Restoring, of what was generated and of the text itself (which the
    // fillers' alphabets make look interleaved in places), gives what the
    // segmenter alone gives: the same bytes, or the same error at the same place.
    for (const Bytes *input : {&generated, &text}) {
        const std::optional<TSuffixKind> restoreKind =
            (control & 0x80) != 0 ? std::optional<TSuffixKind>() : kind;
        cli::TextProcessor fast({cli::Direction::Restore, restoreKind, keepLines, unit});
        cli::TextProcessor slow({cli::Direction::Restore, restoreKind, keepLines, unit, false});
        const Restored fastResult = RestoreInPieces(fast, *input, chunk);
        const Restored slowResult = RestoreInPieces(slow, *input, chunk);
        if (fastResult.text != slowResult.text || fastResult.error != slowResult.error)
            std::abort();
        if (input == &generated &&
            (fastResult.error.has_value() || fastResult.text != Kept(text, keepLines)))
            std::abort();
    }
    return 0;
}
