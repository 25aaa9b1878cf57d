// The one main() of every portable test suite.
#define DOCTEST_CONFIG_IMPLEMENT
#include "tests/support/DoctestSkip.h"

#include <doctest/doctest.h>

#include <cstdio>

namespace varnelo::test {
namespace {
bool skipped = false;
}

void Skip(const char *reason)
{
    std::fprintf(stderr, "SKIP: %s\n", reason);
    skipped = true;
}

bool Skipped()
{
    return skipped;
}

} // namespace varnelo::test

int main(int argc, char **argv)
{
    doctest::Context context(argc, argv);
    const int result = context.run();
    // A failure outranks a skip: if one case fails and another calls Skip, run() gives a nonzero
    // result and that is returned, so 77 comes out only when nothing failed.
    if (context.shouldExit() || result != 0)
        return result;
    return varnelo::test::Skipped() ? varnelo::test::kSkipReturnCode : 0;
}
