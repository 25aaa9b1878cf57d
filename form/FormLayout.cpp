/*
 * Keeps the window's controls in one table built at compile time and gives read-only access to it.
 * Controls hands out the whole table in order, FindControl a single row picked by name. Both point
 * into the same static array, so callers own nothing and what they get stays valid for the whole
 * run.
 */
#include "form/FormLayout.h"

#include "version/Version.h"

#include <algorithm>
#include <array>

namespace varnelo::form {
namespace {

using enum ControlKind;

// The length is deduced, so a new row needs no count changed. Siblings share their parent's
// coordinates: the group boxes stack down TabSheet1, the second at 0 + 193 = 193, the third at 193
// + 72 = 265, so a changed height moves those below.
constexpr std::array kControls = {
    ControlRow{"StatusBar1", StatusBar, kWindowName, {0, 489, 519, 19}, "", 0},
    ControlRow{"Button1", PushButton, kWindowName, {423, 458, 75, 25}, "退出", 1},
    ControlRow{"Edit_SoftVer", LineEdit, kWindowName, {8, 462, 121, 20}, kShortVersion, 2, false},
    ControlRow{"Button2", PushButton, kWindowName, {333, 458, 75, 25}, "软件更新", 3},
    ControlRow{"PageControl1", PageControl, kWindowName, {0, 0, 519, 452}, "", 4},
    ControlRow{"Button3", PushButton, kWindowName, {212, 458, 103, 25}, "在线文本工具", 5},
    // The first page's caption is SoftName, set by FormCreate.
    ControlRow{"TabSheet1", TabSheet, "PageControl1", {}, "", -1},
    ControlRow{"GroupBox1", GroupBox, "TabSheet1", {0, 0, 511, 193}, "", 0},
    ControlRow{"Memo1", Memo, "GroupBox1", {2, 14, 507, 139}, "你好，你好，你好", 0},
    ControlRow{"GroupBox2", GroupBox, "TabSheet1", {0, 193, 511, 72}, "", 1},
    ControlRow{
        "RadioButton1", RadioButton, "GroupBox2", {16, 16, 81, 17}, "随机数字", 0, true, true},
    ControlRow{"RadioButton2", RadioButton, "GroupBox2", {121, 16, 113, 17}, "随机字母（小写）", 1},
    ControlRow{"Button5", PushButton, "GroupBox2", {419, 25, 75, 25}, "生成", 2},
    ControlRow{"RadioButton3", RadioButton, "GroupBox2", {273, 16, 113, 17}, "随机字母（大写）", 3},
    ControlRow{"RadioButton4", RadioButton, "GroupBox2", {16, 39, 113, 17}, "随机数字+字母", 4},
    ControlRow{"GroupBox3", GroupBox, "TabSheet1", {0, 265, 511, 156}, "", 2},
    ControlRow{"Memo2", Memo, "GroupBox3", {2, 14, 507, 107}, "", 0},
    ControlRow{"TabSheet2", TabSheet, "PageControl1", {}, "关于", -1},
    ControlRow{"Label1", Label, "TabSheet2", {152, 48, 208, 16}, "扫描微信二维码订制高级需求", -1},
    ControlRow{"Image1", Image, "TabSheet2", {136, 104, 233, 233}, "", -1},
};

} // namespace

std::span<const ControlRow> Controls()
{
    return kControls;
}

const ControlRow *FindControl(std::string_view name)
{
    // Whole names are compared, case included, and the first match wins, so a duplicate name would
    // hide the later row.
    const auto found = std::ranges::find(kControls, name, &ControlRow::name);
    return found == kControls.end() ? nullptr : &*found;
}

} // namespace varnelo::form
