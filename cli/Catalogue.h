// The Chinese catalogue, compiled into the Windows edition: made at build time
// from the same zh_CN.po that Linux installs (po/catalogue_table.py).
#pragma once

#include <span>

namespace varnelo::cli {

struct CatalogueEntry {
    const char *message; // in English, as the sources write it
    const char *translation;
};

// Sorted by message, byte by byte, for a binary search.
extern const std::span<const CatalogueEntry> kChineseCatalogue;

} // namespace varnelo::cli
