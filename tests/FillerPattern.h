// Expected interleaved texts written as patterns: '#' stands for one filler
// of a given alphabet, every other unit for itself.
#pragma once

#include <QString>

namespace varnelo::test {

inline bool MatchesFillerPattern(const QString &output, const QString &pattern,
                                 const QString &alphabet)
{
    if (output.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('#') ? !alphabet.contains(output[i])
                                           : output[i] != pattern[i])
            return false;
    }
    return true;
}

} // namespace varnelo::test
