#include "form/FormLayout.h"

#include "version/Version.h"

#include <algorithm>
#include <array>

namespace varnelo::form {
namespace {

using enum ControlKind;

constexpr std::array kControls = {
    ControlSpec{"StatusBar1", StatusBar, kWindowName, {0, 489, 519, 19}, "", 0},
    ControlSpec{"Button1", PushButton, kWindowName, {423, 458, 75, 25}, "退出", 1},
    ControlSpec{"Edit_SoftVer", LineEdit, kWindowName, {8, 462, 121, 20}, kShortVersion, 2, false},
    ControlSpec{"Button2", PushButton, kWindowName, {333, 458, 75, 25}, "软件更新", 3},
    ControlSpec{"PageControl1", PageControl, kWindowName, {0, 0, 519, 452}, "", 4},
    ControlSpec{"Button3", PushButton, kWindowName, {212, 458, 103, 25}, "在线文本工具", 5},
    // The first page's caption is SoftName, set by FormCreate.
    ControlSpec{"TabSheet1", TabSheet, "PageControl1", {}, "", -1},
    ControlSpec{"GroupBox1", GroupBox, "TabSheet1", {0, 0, 511, 193}, "", 0},
    ControlSpec{"Memo1", Memo, "GroupBox1", {2, 14, 507, 139}, "你好，你好，你好", 0},
    ControlSpec{"GroupBox2", GroupBox, "TabSheet1", {0, 193, 511, 72}, "", 1},
    ControlSpec{
        "RadioButton1", RadioButton, "GroupBox2", {16, 16, 81, 17}, "随机数字", 0, true, true},
    ControlSpec{
        "RadioButton2", RadioButton, "GroupBox2", {121, 16, 113, 17}, "随机字母（小写）", 1},
    ControlSpec{"Button5", PushButton, "GroupBox2", {419, 25, 75, 25}, "生成", 2},
    ControlSpec{
        "RadioButton3", RadioButton, "GroupBox2", {273, 16, 113, 17}, "随机字母（大写）", 3},
    ControlSpec{"RadioButton4", RadioButton, "GroupBox2", {16, 39, 113, 17}, "随机数字+字母", 4},
    ControlSpec{"GroupBox3", GroupBox, "TabSheet1", {0, 265, 511, 156}, "", 2},
    ControlSpec{"Memo2", Memo, "GroupBox3", {2, 14, 507, 107}, "", 0},
    ControlSpec{"TabSheet2", TabSheet, "PageControl1", {}, "关于", -1},
    ControlSpec{"Label1", Label, "TabSheet2", {152, 48, 208, 16}, "扫描微信二维码订制高级需求", -1},
    ControlSpec{"Image1", Image, "TabSheet2", {136, 104, 233, 233}, "", -1},
};

} // namespace

std::span<const ControlSpec> Controls()
{
    return kControls;
}

const ControlSpec *FindControl(std::string_view name)
{
    const auto found = std::ranges::find(kControls, name, &ControlSpec::name);
    return found == kControls.end() ? nullptr : &*found;
}

} // namespace varnelo::form
