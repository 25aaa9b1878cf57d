// The command line's text processor fed the way varnelo-cli feeds it, in
// pieces of whole code points, for the fuzz targets.
#pragma once

#include "cli/TextProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnelo::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Runs one piece through a processor, appending its result to out.
inline bool Process(cli::TextProcessor &processor, std::span<const std::uint8_t> piece, Bytes &out)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * piece.size() + cli::kProcessSlack);
    std::size_t written = 0;
    const bool failed = processor.Process(piece, out.data() + start, written).has_value();
    out.resize(start + (failed ? 0 : written));
    return !failed;
}

// Feeds text to the processor in pieces of whole characters of about chunk bytes.
inline bool ProcessInPieces(cli::TextProcessor &processor, const Bytes &text, std::size_t chunk,
                            Bytes &out)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + chunk);
        while (end < text.size() && (text[end] & 0xC0) == 0x80)
            ++end; // not inside a character
        if (!Process(processor, std::span(text).subspan(at, end - at), out))
            return false;
        at = end;
    }
    return true;
}

// The whole run: every piece, then what Finish still writes; false on a
// restore error.
inline bool ProcessWhole(cli::TextProcessor &processor, const Bytes &text, std::size_t chunk,
                         Bytes &out)
{
    std::uint8_t last[4];
    std::size_t lastBytes = 0;
    if (!ProcessInPieces(processor, text, chunk, out) || processor.Finish(last, lastBytes))
        return false;
    out.insert(out.end(), last, last + lastBytes);
    return true;
}

} // namespace varnelo::fuzz
