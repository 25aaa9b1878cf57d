// The bridge from the window's text to the interleaving core.
#pragma once

#include "interleave/RandomSources.h"

#include <QString>

namespace varnelo {

// Drops every line break the user sees and follows each character with a filler.
QString GenerateText(const QString &input, TSuffixKind kind);

} // namespace varnelo
