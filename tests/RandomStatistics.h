// Helpers for the randomness tests: counting symbols and a chi-square bound.
#pragma once

#include <cmath>
#include <map>
#include <vector>

namespace varnelo::test {

// Pearson's chi-square statistic of the counts against a uniform distribution.
inline double ChiSquare(const std::vector<long> &counts)
{
    long total = 0;
    for (const long count : counts)
        total += count;
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double statistic = 0;
    for (const long count : counts) {
        const double deviation = static_cast<double>(count) - expected;
        statistic += deviation * deviation / expected;
    }
    return statistic;
}

// The chi-square value that a uniform source exceeds with probability 0.001
// (Wilson-Hilferty approximation, accurate to a few percent for these sizes).
inline double ChiSquareBound(int degreesOfFreedom)
{
    const double df = degreesOfFreedom;
    const double z = 3.0902; // 99.9th percentile of the standard normal
    const double term = 1 - 2 / (9 * df) + z * std::sqrt(2 / (9 * df));
    return df * term * term * term;
}

} // namespace varnelo::test
