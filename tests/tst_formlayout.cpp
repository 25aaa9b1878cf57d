// The main window's shared description: every control as the window shows it,
// and the structure both windows rely on when they build themselves from it.
#include "form/FormLayout.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace varnelo::form;

namespace doctest {
template <> struct StringMaker<Bounds> {
    static String convert(const Bounds &b)
    {
        const std::string text = std::to_string(b.left) + "," + std::to_string(b.top) + " " +
                                 std::to_string(b.width) + "x" + std::to_string(b.height);
        return String(text.c_str());
    }
};
} // namespace doctest

namespace {

using enum ControlKind;

// The caption shows the major and minor parts of the project's version.
constexpr std::string_view kProjectVersion = VARNELO_PROJECT_VERSION;
constexpr std::string_view kMajorMinor =
    kProjectVersion.substr(0, kProjectVersion.find('.', kProjectVersion.find('.') + 1));

} // namespace

// The four options are one group: they share a frame, so that checking one
// unchecks the others, and their frame holds the button that reads them.
TEST_CASE("the option buttons are one group in one frame")
{
    std::set<std::string_view> frames;
    int options = 0;
    for (const ControlRow &control : Controls()) {
        if (control.kind != RadioButton)
            continue;
        ++options;
        frames.insert(control.parent);
    }
    CHECK(options == 4);
    REQUIRE(frames.size() == 1);
    const ControlRow *frame = FindControl(*frames.begin());
    REQUIRE(frame != nullptr);
    CHECK(frame->kind == GroupBox);
    const ControlRow *generate = FindControl("Button5");
    REQUIRE(generate != nullptr);
    CHECK(generate->parent == frame->name);
}

TEST_CASE("the window and its texts")
{
    CHECK(kClientWidth == 519);
    CHECK(kClientHeight == 508);
    CHECK(kSoftName == "Varnelo");
    CHECK(kSoftCode == "varnelokit");
    CHECK(kWindowFontFamily == "宋体");
    CHECK(kWindowFontFamilyLatinName == "SimSun");
    CHECK(kWindowFontPixels == 12);
    CHECK(kLabelFontPixels == 16);

    // The version in the caption comes from a hidden edit box.
    const ControlRow *version = FindControl("Edit_SoftVer");
    REQUIRE(version != nullptr);
    CHECK_FALSE(version->visible);
    CHECK(version->text == kMajorMinor);
    CHECK(std::count(version->text.begin(), version->text.end(), '.') == 1);

    // Exactly one option is checked at start: the digits.
    std::vector<std::string_view> checked;
    for (const ControlRow &control : Controls()) {
        if (control.checked)
            checked.push_back(control.name);
    }
    REQUIRE(checked.size() == 1);
    CHECK(checked.front() == "RadioButton1");
}

TEST_CASE("names are unique and every parent comes before its children")
{
    std::set<std::string_view> seen;
    for (const ControlRow &control : Controls()) {
        CAPTURE(control.name);
        CHECK(control.name != kWindowName);
        CHECK(seen.insert(control.name).second);
        CHECK((control.parent == kWindowName || seen.contains(control.parent)));
        if (control.kind == TabSheet) {
            const ControlRow *parent = FindControl(control.parent);
            REQUIRE(parent != nullptr);
            CHECK(parent->kind == PageControl);
        }
    }
}

TEST_CASE("tab orders within a parent are unique and contiguous from 0")
{
    std::map<std::string_view, std::vector<int>> orders;
    for (const ControlRow &control : Controls()) {
        if (control.tabOrder >= 0)
            orders[control.parent].push_back(control.tabOrder);
    }
    for (auto &[parent, order] : orders) {
        CAPTURE(parent);
        std::ranges::sort(order);
        for (std::size_t i = 0; i < order.size(); ++i)
            CHECK(order[i] == static_cast<int>(i));
    }
}

namespace {

// The room a parent gives its children; a page has its page control's at most.
Bounds RoomIn(std::string_view parent)
{
    if (parent == kWindowName)
        return {0, 0, kClientWidth, kClientHeight};
    const ControlRow *control = FindControl(parent);
    REQUIRE(control != nullptr);
    return control->kind == TabSheet ? RoomIn(control->parent) : control->bounds;
}

} // namespace

TEST_CASE("every control lies within its parent")
{
    for (const ControlRow &control : Controls()) {
        if (control.kind == TabSheet)
            continue; // placed by its page control
        CAPTURE(control.name);
        const Bounds &b = control.bounds;
        const Bounds room = RoomIn(control.parent);
        CHECK(b.left >= 0);
        CHECK(b.top >= 0);
        CHECK(b.width > 0);
        CHECK(b.height > 0);
        CHECK(b.left + b.width <= room.width);
        CHECK(b.top + b.height <= room.height);
    }
}
