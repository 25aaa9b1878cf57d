#include "cli/Translation.h"

#include <clocale>
#include <libintl.h>
#include <string>
#include <unistd.h>

namespace varnelo::cli {
namespace {

constexpr const char *kDomain = "varnelo";

// The catalogues sit at the same place relative to the program wherever it is
// installed (/usr, a prefix such as ~/.local) and in the build folder, which
// lays them out the same way; the configured place serves when the program
// cannot see its own path.
std::string CatalogueDirectory()
{
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return VARNELO_LOCALE_DIR;
    self.resize(static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/') + 1) + VARNELO_LOCALE_FROM_PROGRAM;
}

} // namespace

void ChooseMessageLanguage()
{
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, CatalogueDirectory().c_str());
    // Messages are UTF-8 whatever the locale's character set, as the rest of
    // what the program writes is.
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

const char *Tr(const char *message)
{
    return dgettext(kDomain, message);
}

} // namespace varnelo::cli
