// The engine's measuring through Uniscribe: advances of shaped runs, and
// caret positions in a line shaped exactly as the box draws it.
#pragma once

#include "textbox/TextMeasurer.h"
#include "winui/ShapedLine.h"

#include <windows.h>

namespace varnelo::win {

class UniscribeMeasurer : public textbox::TextMeasurer {
public:
    UniscribeMeasurer();
    ~UniscribeMeasurer() override;
    UniscribeMeasurer(const UniscribeMeasurer &) = delete;
    UniscribeMeasurer &operator=(const UniscribeMeasurer &) = delete;

    void SetFont(HFONT font);
    void SetTabDistance(int distance);
    int TabDistance() const { return tabDistance_; }

    double Advance(std::u16string_view run) override;
    double CaretX(std::u16string_view line, std::size_t index) override;
    std::size_t IndexAt(std::u16string_view line, double x) override;

private:
    // The line asked about last, kept for the next question.
    const ShapedLine &Line(std::u16string_view line);

    HDC dc_ = nullptr;
    int tabDistance_ = 64;
    ShapedLine line_;
};

} // namespace varnelo::win
