#include "textbox/ClusterWidths.h"

#include <cstring>
#include <utility>

namespace varnelo::textbox {

void ClusterWidths::Clear()
{
    // One memset: instrumented builds (the fuzz targets empty a box for every
    // script) would otherwise store a float at a time.
    std::memset(single_.get(), 0, kSingleUnits * sizeof(float));
    longer_.clear();
}

double ClusterWidths::OfLonger(std::u16string_view cluster)
{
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
