// The bridge from the window's text to the interleaving core.
#pragma once

#include "interleave/RandomSources.h"

#include <QString>

namespace varnelo {

// Drops every line break the user sees and follows each character with a
// filler. Takes the input by value: its own buffer is reused for the first step.
QString GenerateText(QString input, TSuffixKind kind);

} // namespace varnelo
