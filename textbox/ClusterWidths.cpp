/*
 * Keeps measured widths in two stores, a flat table for one-unit clusters and a map filled on
 * demand for the others.
 */
#include "textbox/ClusterWidths.h"

#include <algorithm>
#include <new>

namespace varnelo::textbox {

ClusterWidths::Table ClusterWidths::ZeroedTable()
{
    Table table(static_cast<float *>(std::calloc(kSingleUnits, sizeof(float))));
    if (!table)
        throw std::bad_alloc();
    return table;
}

void ClusterWidths::Clear()
{
    // Writes every entry, so unlike a fresh table this touches all its pages.
    std::fill_n(single_.get(), kSingleUnits, 0.0f);
    longer_.clear();
}

double ClusterWidths::OfLonger(std::u16string_view cluster)
{
    // Cut before the lookup, so clusters alike in their first 32 units share one entry.
    cluster = cluster.substr(0, kLongestMeasured);
    std::u16string key(cluster);
    const auto found = longer_.find(key);
    if (found != longer_.end())
        return found->second;
    const double width = measurer_.Advance(cluster);
    longer_.emplace(std::move(key), width);
    return width;
}

} // namespace varnelo::textbox
