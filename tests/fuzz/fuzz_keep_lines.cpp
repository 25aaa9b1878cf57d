// Fuzz target for --keep-lines: a text of lines (every kind of line break,
// CR LF pairs cut between pieces, clusters that span pieces) is generated and
// restored in pieces of any size. Generating gives what the window gives for
// each line on its own with the same seed, every line break kept where it
// was; restoring gives the text back exactly.
#include "cli/TextProcessor.h"
#include "interleave/Interleave.h"
#include "interleave/LineBreak.h"
#include "tests/fuzz/TextInPieces.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varnelo;
using fuzz::Bytes;

namespace {

// What a byte of the input stands for: line breaks, letters, and the code
// points that make clusters (marks, joiners, flags, jamo, emoji, and a
// prepended mark), so that short inputs reach every rule.
constexpr char32_t kCodePoints[] = {
    U'\r',         U'\n',         U'\u2028',     U'\u2029',     U'a',          U'Z',
    U'7',          U' ',          U'\t',         U'\u0301',     U'\u200D',     U'\u200C',
    U'\uFE0F',     U'\u0915',     U'\u094D',     U'\u093F',     U'\u0600',     U'\u1100',
    U'\u1161',     U'\u11A8',     U'\uAC00',     U'\u4F60',     U'\U0001F1E8', U'\U0001F1F3',
    U'\U0001F44D', U'\U0001F3FD', U'\U0001F468', U'\U0001F469', U'\u0E01',     U'\u0E33',
    U'\u00E9',     U'\uFDD0',
};

void AppendUtf8(char32_t code, Bytes &out)
{
    if (code < 0x80) {
        out.push_back(static_cast<std::uint8_t>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (code >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (code >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (code >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
}

void AppendUtf16(char32_t code, std::u16string &out)
{
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
}

Bytes Utf8(std::u16string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size())
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        AppendUtf8(code, out);
    }
    return out;
}

// The window's result for each line on its own, its line break copied after it.
Bytes EachLineInterleaved(const std::vector<char32_t> &codes, TSuffixKind kind, TTextUnit unit,
                          std::uint64_t seed)
{
    SeedRandom(seed);
    std::u16string result, line;
    for (const char32_t code : codes) {
        if (!IsLineBreak(code)) {
            AppendUtf16(code, line);
            continue;
        }
        result += InterleaveText(line, kind, unit);
        AppendUtf16(code, result);
        line.clear();
    }
    result += InterleaveText(line, kind, unit);
    return Utf8(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Two bytes of settings, then one code point a byte.
    const auto kind = static_cast<TSuffixKind>(data[0] % 4);
    const TTextUnit unit = (data[0] & 4) != 0 ? TTextUnit::tuCodePoint : TTextUnit::tuGrapheme;
    const std::size_t generateChunk = 1 + (data[0] >> 3) % 16;
    const std::size_t restoreChunk = 1 + data[1] % 16;
    std::vector<char32_t> codes;
    Bytes text;
    for (std::size_t i = 2; i < size; ++i) {
        codes.push_back(kCodePoints[data[i] % std::size(kCodePoints)]);
        AppendUtf8(codes.back(), text);
    }
    const std::uint64_t seed = size;

    SeedRandom(seed);
    cli::TextProcessor generate({cli::Direction::Generate, kind, true, unit});
    Bytes generated;
    if (!fuzz::ProcessWhole(generate, text, generateChunk, generated) ||
        generated != EachLineInterleaved(codes, kind, unit, seed))
        std::abort();

    cli::TextProcessor restore({cli::Direction::Restore, kind, true, unit});
    Bytes restored;
    if (!fuzz::ProcessWhole(restore, generated, restoreChunk, restored) || restored != text)
        std::abort();
    return 0;
}
