// The language of varnelo-cli's messages, one implementation per system:
// GNU gettext and the installed catalogues on Linux (Translation_posix.cpp),
// the same catalogue compiled into the program on Windows
// (Translation_win.cpp). Messages are UTF-8 on every system; a message with no
// translation in the user's language stays in English.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varnelo::cli {

// Picks the language from the user's settings: on Linux the locale's
// variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), on Windows the user's
// interface language. Called once, before anything is shown.
void ChooseMessageLanguage();

// message in the chosen language, or message itself. The text lives as long
// as the program, and looking it up allocates nothing once the language is
// chosen, so that it serves even when the memory has run out.
const char *Tr(const char *message);

// pattern with %1 to %9 replaced by the arguments in that order; translations
// may move them about. Any other % stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace varnelo::cli
