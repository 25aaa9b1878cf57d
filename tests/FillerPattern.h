// Expected interleaved texts written as patterns: '#' stands for one filler
// of a given alphabet, every other unit for itself.
#pragma once

#include <algorithm>

namespace varnelo::test {

// Text is any string of UTF-16 units (std::u16string, or QString in the window's tests).
template <typename Text>
bool MatchesFillerPattern(const Text &output, const Text &pattern, const Text &alphabet)
{
    if (output.size() != pattern.size())
        return false;
    for (decltype(pattern.size()) i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'#'
                ? std::find(alphabet.begin(), alphabet.end(), output[i]) == alphabet.end()
                : output[i] != pattern[i])
            return false;
    }
    return true;
}

} // namespace varnelo::test
