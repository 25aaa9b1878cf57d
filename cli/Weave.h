// Writing UTF-8 text as planned (WordPlan), 64 bytes at a time: a filler
// before each byte so marked, the dropped bytes left out. With vectors, the
// bytes are classified, planned and written in one pass, as eight groups of
// eight, each with one byte shuffle of the text and one of the fillers.
#pragma once

#include "cli/WeavePlan.h"

#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

// How far past its result Weave may write.
inline constexpr std::size_t kWeaveSlack = 16;

// Writes text[0, count) (count <= 64) as planned to out, taking the fillers
// in order (and advancing past them), and returns the bytes written (at most
// 2 * count), one byte at a time. It may write a byte past its result.
std::size_t Weave(const std::uint8_t *text, std::size_t count, const WordPlan &plan,
                  const std::uint8_t *&fillers, std::uint8_t *out);

// Plans and writes text[0, 64 * words), taking the fillers as Weave does (up
// to 64 a word): on x86-64 with vectors, which the processor must have
// (HasPlainRuns), elsewhere a word at a time with Plan and Weave. It may read
// 8 bytes past the fillers it takes, and write kWeaveSlack bytes past its
// result.
std::size_t WeaveWords(WeavePlanner &planner, const std::uint8_t *text, std::size_t words,
                       const std::uint8_t *&fillers, std::uint8_t *out);

} // namespace varnelo::cli
