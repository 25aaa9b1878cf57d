// What a screen reader sees of a TextBox: the text exactly as stored, which
// is also what copying gives, with its caret and selection, over the
// toolkit's accessibility bridge (AT-SPI on Linux).
#pragma once

namespace varnelo {

// Makes the toolkit use it for every TextBox; once per process.
void InstallTextBoxAccessibility();

} // namespace varnelo
