// Unicode's segmentation test files (GraphemeBreakTest.txt,
// WordBreakTest.txt): "÷ 0020 × 0308 ÷" — ÷ a boundary, × none.
#pragma once

#include "tests/support/TextFiles.h"
#include "tests/support/Unicode.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo::test {

// One parsed test line; codes and breaks grow together, so an index into one is valid in the
// other.
struct BreakTestLine {
    std::u32string codes;
    std::vector<bool> breaks; // breaks[i]: a segment ends before codes[i] (i > 0)
    std::string source;

    std::u16string Text() const
    {
        std::u16string text;
        for (const char32_t code : codes)
            AppendUtf16(text, code);
        return text;
    }
    // The UTF-16 offsets of the boundaries, the start and the end included.
    std::vector<std::size_t> Boundaries() const
    {
        // "÷ 0020 × 0308 ÷" has breaks {true, false} and yields 0 and 2.
        std::vector<std::size_t> boundaries{0};
        std::u16string text;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // breaks[0] is passed over because offset 0 is already listed. The size is taken
            // before codes[i] is appended, so it is the offset where that code starts.
            if (i > 0 && breaks[i])
                boundaries.push_back(text.size());
            AppendUtf16(text, codes[i]);
        }
        // The closing mark is not stored, so the end comes from the text's length; an empty text
        // keeps its single 0.
        if (!text.empty())
            boundaries.push_back(text.size());
        return boundaries;
    }
};

inline std::vector<BreakTestLine> BreakTestLines(std::string_view file)
{
    std::vector<BreakTestLine> lines;
    for (const std::string_view line : SplitLines(file)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        const std::string_view data = line.substr(0, line.find('#'));
        if (data.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        BreakTestLine parsed;
        parsed.source = std::string(line);
        bool pendingBreak = false;
        for (std::size_t at = 0; at < data.size();) {
            if (data.substr(at, 2) == "\xC3\xB7") { // ÷
                pendingBreak = true;
                at += 2;
            } else if (data.substr(at, 2) == "\xC3\x97") { // ×
                pendingBreak = false;
                at += 2;
            } else if (data[at] == ' ' || data[at] == '\t') {
                ++at;
            } else {
                // The last code may run to the end of data, where the search gives npos; min turns
                // that into a usable end.
                const std::size_t end = std::min(data.find_first_of(" \t", at), data.size());
                parsed.codes += static_cast<char32_t>(
                    std::stoul(std::string(data.substr(at, end - at)), nullptr, 16));
                // Stores the mark read just before this code. A mark after the last code has no
                // code to attach to and is dropped.
                parsed.breaks.push_back(pendingBreak);
                at = end;
            }
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

} // namespace varnelo::test
