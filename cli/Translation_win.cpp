/*
 * Tr searches the table that ChooseMessageLanguage selects; without a Chinese interface that table
 * stays empty and every message comes back as given.
 */
#include "cli/Translation.h"

#include "cli/Catalogue.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace varnelo::cli {
namespace {

std::span<const CatalogueEntry> chosen;

} // namespace

void ChooseMessageLanguage()
{
    // The one catalogue there is; any Chinese interface reads it.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE)
        chosen = kChineseCatalogue;
}

const char *Tr(const char *message)
{
    // Needs the catalogue sorted by message in strcmp order; an entry out of place could be
    // missed.
    const auto found = std::lower_bound(chosen.begin(), chosen.end(), message,
                                        [](const CatalogueEntry &entry, const char *key) {
                                            return std::strcmp(entry.message, key) < 0;
                                        });
    // The search may stop at a later, different message, hence the equality test.
    return found != chosen.end() && std::strcmp(found->message, message) == 0 ? found->translation
                                                                              : message;
}

} // namespace varnelo::cli
