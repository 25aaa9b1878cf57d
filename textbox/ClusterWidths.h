// The width of each grapheme cluster (or joined word) in one font, measured
// through the view once and then kept: a long text repeats few of them.
#pragma once

#include "textbox/TextMeasurer.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnelo::textbox {

class ClusterWidths {
public:
    // Clusters longer than this are measured by their first units only:
    // a flood of combining marks or joiners draws no wider, and the view is
    // never asked to shape an unbounded run.
    static constexpr std::size_t kLongestMeasured = 32;

    explicit ClusterWidths(TextMeasurer &measurer) : measurer_(measurer) {}

    double Of(std::u16string_view cluster)
    {
        if (cluster.size() == 1) {
            float &width = single_[cluster[0]];
            if (width < 0)
                width = static_cast<float>(measurer_.Advance(cluster));
            return width;
        }
        return OfLonger(cluster);
    }
    // Forgets every width (another font).
    void Clear();
    TextMeasurer &Measurer() { return measurer_; }

private:
    double OfLonger(std::u16string_view cluster);

    TextMeasurer &measurer_;
    std::vector<float> single_ = std::vector<float>(0x10000, -1.0f);
    std::unordered_map<std::u16string, double> longer_;
};

} // namespace varnelo::textbox
