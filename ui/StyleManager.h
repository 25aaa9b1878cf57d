// The visual styles built into the program, applied to the whole application.
#pragma once

#include <QString>

namespace varnelo {

// The one built-in style: a light colour scheme for the window and all controls.
inline constexpr const char *kLightStyleName = "Light";

// Applies the built-in style called name and returns true. If there is none,
// or its style sheet is missing from the program's resources, shows an error
// dialog when showErrors is set, leaves the look as it was and returns false.
bool TrySetStyle(const QString &name, bool showErrors);

} // namespace varnelo
