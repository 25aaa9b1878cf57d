// The width of each grapheme cluster (or joined word) in one font, measured
// through the view once and then kept: a long text repeats few of them.
#pragma once

#include "textbox/TextMeasurer.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnelo::textbox {

class ClusterWidths {
public:
    // Clusters longer than this are measured by their first units only:
    // a flood of combining marks or joiners draws no wider, and the view is
    // never asked to shape an unbounded run.
    static constexpr std::size_t kLongestMeasured = 32;
    static constexpr std::size_t kSingleUnits = 0x10000;

    explicit ClusterWidths(TextMeasurer &measurer) : measurer_(measurer) {}

    double Of(std::u16string_view cluster)
    {
        if (cluster.size() == 1) {
            // Held as one more than the width, so that zero means not
            // measured yet: a new table is zeroed memory, not a filled one.
            float &held = single_[cluster[0]];
            if (held == 0)
                held = static_cast<float>(measurer_.Advance(cluster)) + 1;
            return held - 1;
        }
        return OfLonger(cluster);
    }
    // Forgets every width (another font).
    void Clear();
    TextMeasurer &Measurer() { return measurer_; }

private:
    struct FreeTable {
        void operator()(float *table) const { std::free(table); }
    };
    using Table = std::unique_ptr<float[], FreeTable>;
    // Zeroed by calloc, which takes fresh pages of the system without writing
    // them: a new box touches only the pages of the units it measures.
    static Table ZeroedTable();
    double OfLonger(std::u16string_view cluster);

    TextMeasurer &measurer_;
    Table single_ = ZeroedTable();
    std::unordered_map<std::u16string, double> longer_;
};

} // namespace varnelo::textbox
