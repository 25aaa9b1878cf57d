// The random fillers: one character drawn from the alphabet of a filler kind.
// One process-wide generator feeds every source; it is seeded from the clock
// at start-up, and SeedRandom makes a run reproducible.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnelo {

// Which random filler follows each character, in the order of the option buttons.
enum class TSuffixKind { skDigit, skLowerLetter, skUpperLetter, skDigitOrLetter };

// Every filler kind, in the same order.
inline constexpr std::array<TSuffixKind, 4> kFillerKinds = {
    TSuffixKind::skDigit, TSuffixKind::skLowerLetter, TSuffixKind::skUpperLetter,
    TSuffixKind::skDigitOrLetter};

// A uniformly drawn integer of From … To inclusive; the bounds are swapped if From > To.
std::int32_t RandomInRange(std::int32_t From, std::int32_t To);

// One character of "abcdefghijklmnopqrstuvwxyz".
std::u16string RandomLowerLetter();
// One character of "ABCDEFGHIJKLMNOPQRSTUVWXYZ".
std::u16string RandomUpperLetter();
// One character of "1234567890abcdefghijklmnopqrstuvwxyz".
std::u16string RandomDigitOrLetter();
// The one-character filler of the given kind, drawn afresh.
std::u16string RandomSuffix(TSuffixKind Kind);

// Count fillers of the given kind, the same as Count calls of RandomSuffix.
void DrawFillers(TSuffixKind Kind, char16_t *Out, std::size_t Count);
// DrawFillers as bytes (every filler is ASCII), for front ends that write UTF-8.
void DrawFillerBytes(TSuffixKind Kind, std::uint8_t *Out, std::size_t Count);

// The characters a filler of the given kind is drawn from ("0123456789" for digits).
std::u16string_view FillerAlphabet(TSuffixKind Kind);

// Reseeds the process-wide generator: the same seed gives the same fillers everywhere.
void SeedRandom(std::uint64_t Seed);

} // namespace varnelo
