// The main window described once, for every toolkit: each control's name, kind,
// parent, place, caption and tab stop, and the texts that FormCreate sets. The
// Qt window and the Win32 window are both built from this table.
#pragma once

#include <span>
#include <string_view>

namespace varnelo::form {

enum class ControlKind {
    StatusBar,
    PushButton,
    LineEdit,
    PageControl,
    TabSheet,
    GroupBox,
    Memo,
    RadioButton,
    Label,
    Image,
};

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Bounds &, const Bounds &) = default;
};

// One control of the window. Texts are UTF-8.
struct ControlRow {
    std::string_view name;
    ControlKind kind;
    std::string_view parent; // kWindowName for the window itself
    Bounds bounds;           // in the parent's client area, at 96 pixels per inch
    std::string_view text;   // caption or initial content; empty when none
    int tabOrder = -1;       // position among the parent's tab stops; -1 when none
    bool visible = true;
    bool checked = false; // the option that is checked at start
};

inline constexpr std::string_view kWindowName = "Form1";
inline constexpr int kClientWidth = 519;
inline constexpr int kClientHeight = 508;

// "宋体" (SimSun) at 12 pixels for every text but Label1's, which is 16 pixels.
inline constexpr std::string_view kWindowFontFamily = "宋体";
inline constexpr std::string_view kWindowFontFamilyLatinName = "SimSun";
inline constexpr int kWindowFontPixels = 12;
inline constexpr int kLabelFontPixels = 16;

// What FormCreate writes: the product's display name and tag.
inline constexpr std::string_view kSoftName = "Varnelo";
inline constexpr std::string_view kSoftCode = "varnelokit";

// Every control, parents before their children, siblings in declaration order.
std::span<const ControlRow> Controls();

// The control of that name; null when there is none.
const ControlRow *FindControl(std::string_view name);

} // namespace varnelo::form
