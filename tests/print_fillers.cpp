// Prints 128 digit fillers drawn with the start-up seed, for the test that
// two runs of the program differ.
#include "interleave/Interleave.h"

#include <cstdio>

int main()
{
    const std::u16string fillers(128, u'x');
    const std::u16string interleaved =
        varnelo::InterleaveText(fillers, varnelo::TSuffixKind::skDigit);
    for (std::size_t i = 1; i < interleaved.size(); i += 2)
        std::putchar(static_cast<char>(interleaved[i]));
    return 0;
}
