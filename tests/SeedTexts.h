// The texts whose output for a seed is recorded in tests/data/seed_fixtures.txt:
// every kind of cluster the rules treat apart, the line breaks, the edge
// cases of the command line's UTF-8 reader, and long texts that put each of
// them at every offset of a 64-byte vector block and across read chunks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::test {

struct SeedText {
    std::string name;  // one word, as it stands in the fixture file
    std::string utf8;  // what the command line reads
    bool valid = true; // false: the command line refuses it; the window never sees it
};

// A stretch of text that packs the special pieces, each starting at every
// byte offset modulo 64, with plain ASCII and CJK between them.
inline std::string EveryOffsetText()
{
    using namespace std::string_view_literals;
    const std::string_view pieces[] = {
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB",                        // thumb, skin tone
        "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3",                        // flag
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D" // family …
        "\xF0\x9F\x91\xA7",                                        // … joined by ZWJs
        "e\xCC\x81",                                               // e, combining acute
        "\r\n",
        "\r",
        "\n",
        "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", // Hangul as jamo
        "\xED\x95\x9C",                         // Hangul syllable
        "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", // Devanagari conjunct
        "\xEF\xBC\x8C",                         // fullwidth comma
        "\xE3\x80\x82",                         // ideographic full stop
        "\xE8\xAA\x9E\xEF\xB8\x8F",             // ideograph, variation selector
        "\xD8\x80"
        "1",                         // Prepend, digit
        "\0"sv,                      // NUL (control)
        "\xF0\xA0\x80\x80",          // ideograph beyond the BMP
        "\xE2\x80\xA8",              // line separator
        "1\xEF\xB8\x8F\xE2\x83\xA3", // keycap
    };
    constexpr std::size_t kPieces = std::size(pieces);
    const char *const han = "\xE4\xBD\xA0"; // 你
    std::string text;
    for (std::size_t offset = 0; offset < 64; ++offset) {
        for (std::size_t p = 0; p < kPieces; ++p) {
            // Some ideographs, then ASCII letters up to the offset wanted.
            for (std::size_t k = 0; k < (offset + p) % 5; ++k)
                text += han;
            const std::size_t pad = (offset + 64 - text.size() % 64) % 64;
            for (std::size_t k = 0; k < pad; ++k)
                text += static_cast<char>('a' + (k + p) % 26);
            text += pieces[p];
        }
    }
    return text;
}

inline std::vector<SeedText> SeedTexts()
{
    using namespace std::string_view_literals;
    const std::string everyOffset = EveryOffsetText();
    std::string acrossChunks; // beyond two of the command line's 1 MiB reads
    while (acrossChunks.size() < (std::size_t{5} << 19))
        acrossChunks += everyOffset;
    return {
        {"empty", ""},
        {"ascii", "The quick brown fox jumps over the lazy dog, 0123456789 times!"},
        {"cjk", "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82"
                "\xE7\x94\x9F\xE6\x88\x90\xE3\x80\x8C\xE6\xB5\x8B\xE8\xAF\x95\xE3\x80\x8D"
                "\xF0\xA0\x80\x80\xE3\x81\x8B\xE3\x82\x99"},
        {"skin-tones", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBF ok"
                       "\xF0\x9F\x91\x8C\xF0\x9F\x8F\xBD\xF0\x9F\x8F\xBB"},
        {"flags", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8x"
                  "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xA9"},
        {"zwj-families",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
         "\xF0\x9F\x91\xA6 \xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
         "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\x91\xA8\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D"
         "\xF0\x9F\x8C\x88"
         "1\xEF\xB8\x8F\xE2\x83\xA3"
         "a\xE2\x80\x8D\xF0\x9F\x98\x80"},
        {"combining", "e\xCC\x81 a\xCC\x88\xCC\x84q\xCC\xA3\xCC\x87 Z\xCC\xB5\xCC\x81"
                      "\xCC\x81\xE0\xB8\x81\xE0\xB8\xB3"},
        {"hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                   "\xE1\x84\x80\xE1\x85\xA1\xEA\xB0\x80\xE1\x86\xA8\xE1\x86\xA8\xE1\x85\xA1"},
        {"devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"
                       "\xE0\xA4\xBF\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D"
                       "\xE0\xA4\xA6\xE0\xA5\x80"},
        {"crlf", "ab\r\ncd\r\n\r\nef\r\n"},
        {"lone-breaks", "a\rb\nc\n\rd\xE2\x80\xA8"
                        "e\xE2\x80\xA9"
                        "f\r"},
        {"controls", std::string("\xD8\x80"
                                 "1\tx\0y\xE2\x80\x8D"
                                 "z\xF0\x9F\x8F\xBB"
                                 "\xEF\xBB\xBF\xC2\xA0"sv)},
        {"byte-order-mark", "\xEF\xBB\xBF"
                            "abc\xEF\xBB\xBF"},
        {"every-offset", everyOffset},
        {"across-chunks", acrossChunks},
        {"invalid-middle", "\xE4\xBD\xA0\xE5\xA5\xBD\xFF\xE4\xB8\x96", false},
        {"invalid-deep", std::string(100, 'x') + "\xC0\x80" + std::string(10, 'y'), false},
        {"invalid-surrogate", "ab\xED\xA0\x80", false},
        {"invalid-cut-short", "abc\xE4\xBD", false},
    };
}

} // namespace varnelo::test
