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

struct Row {
    std::string_view name;
    ControlKind kind;
    std::string_view parent;
    Bounds bounds;
    std::string_view text;
    int tabOrder;
    bool visible = true;
    bool checked = false;
};

constexpr std::string_view W = kWindowName;

// The caption shows the major and minor parts of the project's version.
constexpr std::string_view kProjectVersion = VARNELO_PROJECT_VERSION;
constexpr std::string_view kMajorMinor =
    kProjectVersion.substr(0, kProjectVersion.find('.', kProjectVersion.find('.') + 1));

// Every control of the window. TabSheet1's caption is SoftName, set by FormCreate.
constexpr std::array kExpected = {
    Row{"StatusBar1", StatusBar, W, {0, 489, 519, 19}, "", 0},
    Row{"Button1", PushButton, W, {423, 458, 75, 25}, "退出", 1},
    Row{"Edit_SoftVer", LineEdit, W, {8, 462, 121, 20}, kMajorMinor, 2, false},
    Row{"Button2", PushButton, W, {333, 458, 75, 25}, "软件更新", 3},
    Row{"PageControl1", PageControl, W, {0, 0, 519, 452}, "", 4},
    Row{"Button3", PushButton, W, {212, 458, 103, 25}, "在线文本工具", 5},
    Row{"TabSheet1", TabSheet, "PageControl1", {}, "", -1},
    Row{"GroupBox1", GroupBox, "TabSheet1", {0, 0, 511, 193}, "", 0},
    Row{"Memo1", Memo, "GroupBox1", {2, 14, 507, 139}, "你好，你好，你好", 0},
    Row{"GroupBox2", GroupBox, "TabSheet1", {0, 193, 511, 72}, "", 1},
    Row{"RadioButton1", RadioButton, "GroupBox2", {16, 16, 81, 17}, "随机数字", 0, true, true},
    Row{"RadioButton2", RadioButton, "GroupBox2", {121, 16, 113, 17}, "随机字母（小写）", 1},
    Row{"Button5", PushButton, "GroupBox2", {419, 25, 75, 25}, "生成", 2},
    Row{"RadioButton3", RadioButton, "GroupBox2", {273, 16, 113, 17}, "随机字母（大写）", 3},
    Row{"RadioButton4", RadioButton, "GroupBox2", {16, 39, 113, 17}, "随机数字+字母", 4},
    Row{"GroupBox3", GroupBox, "TabSheet1", {0, 265, 511, 156}, "", 2},
    Row{"Memo2", Memo, "GroupBox3", {2, 14, 507, 107}, "", 0},
    Row{"TabSheet2", TabSheet, "PageControl1", {}, "关于", -1},
    Row{"Label1", Label, "TabSheet2", {152, 48, 208, 16}, "扫描微信二维码订制高级需求", -1},
    Row{"Image1", Image, "TabSheet2", {136, 104, 233, 233}, "", -1},
};

} // namespace

TEST_CASE("every control is described as the window shows it")
{
    CHECK(Controls().size() == kExpected.size());
    for (const Row &row : kExpected) {
        CAPTURE(row.name);
        const ControlRow *control = FindControl(row.name);
        REQUIRE(control != nullptr);
        CHECK(control->name == row.name);
        CHECK(control->kind == row.kind);
        CHECK(control->parent == row.parent);
        CHECK(control->bounds == row.bounds);
        CHECK(control->text == row.text);
        CHECK(control->tabOrder == row.tabOrder);
        CHECK(control->visible == row.visible);
        CHECK(control->checked == row.checked);
    }
    CHECK(FindControl("Button4") == nullptr);
    CHECK(FindControl(kWindowName) == nullptr);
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
