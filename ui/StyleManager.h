// The visual styles built into the program, applied to the whole application.
#pragma once

#include <QString>

namespace varnelo {

// The one built-in style: a light colour scheme for the window and all controls.
inline constexpr const char *kLightStyleName = "Light";

// Applies the built-in style called name. If there is none, shows an error
// dialog when showErrors is set and leaves the look as it was.
bool TrySetStyle(const QString &name, bool showErrors);

} // namespace varnelo
