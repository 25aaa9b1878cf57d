// What a screen reader sees of an ExactPlainTextEdit: the text as copying
// gives it, with the same characters, offsets, caret and selection, the joins
// between the blocks of a paragraph invisible; and the toolkit's reports of
// typing and caret movement, which count document positions, recounted in
// those offsets.
#pragma once

namespace varnelo {

// Makes the toolkit use them for every ExactPlainTextEdit; once per process.
void InstallExactTextAccessibility();

} // namespace varnelo
