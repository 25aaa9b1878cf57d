// The C runtime opens the standard streams in text mode.
#include "tests/support/BinaryStandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace varnelo::test {

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace varnelo::test
