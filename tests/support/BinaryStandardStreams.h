// Standard input and output as bytes: no line-end translation and no end of
// input at a 0x1A byte where the C runtime would otherwise do either.
#pragma once

namespace varnelo::test {

void UseBinaryStandardStreams();

} // namespace varnelo::test
