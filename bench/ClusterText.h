// Benchmark text with a character of several code points (an emoji, a flag, an
// accented letter) among plain ones: the slow paths a real text takes.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace varnelo::bench {

// length units of plain, with one of clusters, drawn with a fixed seed,
// in place of every tenth character.
template <std::size_t Count>
std::u16string WithClusters(const std::u16string &plain, const std::u16string (&clusters)[Count],
                            std::size_t length)
{
    std::u16string text;
    text.reserve(length + 16);
    std::mt19937 engine(43);
    for (std::size_t i = 0; text.size() < length; ++i) {
        if (i % 10 == 9)
            text += clusters[engine() % Count];
        else
            text += plain[i % plain.size()];
    }
    text.resize(length);
    return text;
}

} // namespace varnelo::bench
