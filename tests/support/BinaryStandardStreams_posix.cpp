// POSIX streams are bytes already.
#include "tests/support/BinaryStandardStreams.h"

namespace varnelo::test {

void UseBinaryStandardStreams() {}

} // namespace varnelo::test
