// Writing 64 bytes of UTF-8 text as planned (WordPlan): a filler before each
// byte so marked, the dropped bytes left out, as eight groups of eight, each
// with one byte shuffle of the text and one of the fillers.
#pragma once

#include "cli/WeavePlan.h"

#include <cstddef>
#include <cstdint>

namespace varnelo::cli {

// How far past its result Weave may write.
inline constexpr std::size_t kWeaveSlack = 16;

// Writes text[0, count) (count <= 64) as planned to out, taking the fillers
// in order (and advancing past them), and returns the bytes written (at most
// 2 * count). It may read 8 bytes past the fillers it takes, and write
// kWeaveSlack bytes past its result. Vectors: the processor must have them
// (HasPlainRuns).
std::size_t Weave(const std::uint8_t *text, std::size_t count, const WordPlan &plan,
                  const std::uint8_t *&fillers, std::uint8_t *out, bool vectors);

} // namespace varnelo::cli
