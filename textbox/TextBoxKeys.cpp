#include "textbox/TextBoxKeys.h"

namespace varnelo::textbox {
namespace {

// One row a key and its modifiers, as the system's stock edit box binds them.
// Shift on a row marked "extends" extends the selection instead of being part
// of the key.
enum class Ctrl : std::uint8_t { No, Yes };
enum class Shift : std::uint8_t { Any, No, Yes };

struct Row {
    Key key;
    Ctrl control;
    Shift shift;
    KeyAction action;
    bool extends;
};

constexpr Row kTable[] = {
    {Key::Left, Ctrl::No, Shift::Any, KeyAction::PreviousCluster, true},
    {Key::Left, Ctrl::Yes, Shift::Any, KeyAction::PreviousWord, true},
    {Key::Right, Ctrl::No, Shift::Any, KeyAction::NextCluster, true},
    {Key::Right, Ctrl::Yes, Shift::Any, KeyAction::NextWord, true},
    {Key::Up, Ctrl::No, Shift::Any, KeyAction::LineUp, true},
    {Key::Down, Ctrl::No, Shift::Any, KeyAction::LineDown, true},
    {Key::PageUp, Ctrl::No, Shift::Any, KeyAction::PageUp, true},
    {Key::PageDown, Ctrl::No, Shift::Any, KeyAction::PageDown, true},
    {Key::Home, Ctrl::No, Shift::Any, KeyAction::LineStart, true},
    {Key::Home, Ctrl::Yes, Shift::Any, KeyAction::TextStart, true},
    {Key::End, Ctrl::No, Shift::Any, KeyAction::LineEnd, true},
    {Key::End, Ctrl::Yes, Shift::Any, KeyAction::TextEnd, true},
    {Key::Backspace, Ctrl::No, Shift::Any, KeyAction::DeleteBackward, false},
    {Key::Backspace, Ctrl::Yes, Shift::Any, KeyAction::DeleteWordBackward, false},
    {Key::Delete, Ctrl::No, Shift::No, KeyAction::DeleteForward, false},
    {Key::Delete, Ctrl::No, Shift::Yes, KeyAction::Cut, false},
    {Key::Delete, Ctrl::Yes, Shift::Any, KeyAction::DeleteWordForward, false},
    {Key::Insert, Ctrl::Yes, Shift::No, KeyAction::Copy, false},
    {Key::Insert, Ctrl::No, Shift::Yes, KeyAction::Paste, false},
    {Key::Return, Ctrl::No, Shift::Any, KeyAction::NewLine, false},
    {Key::Tab, Ctrl::No, Shift::No, KeyAction::TypeTab, false},
    {Key::A, Ctrl::Yes, Shift::No, KeyAction::SelectAll, false},
    {Key::C, Ctrl::Yes, Shift::No, KeyAction::Copy, false},
    {Key::V, Ctrl::Yes, Shift::No, KeyAction::Paste, false},
    {Key::X, Ctrl::Yes, Shift::No, KeyAction::Cut, false},
    {Key::Z, Ctrl::Yes, Shift::No, KeyAction::Undo, false},
    {Key::Z, Ctrl::Yes, Shift::Yes, KeyAction::Redo, false},
    {Key::Y, Ctrl::Yes, Shift::No, KeyAction::Redo, false},
};

} // namespace

std::optional<KeyBinding> BindingOf(Key key, KeyModifiers modifiers)
{
    for (const Row &row : kTable) {
        if (row.key != key || (row.control == Ctrl::Yes) != modifiers.control)
            continue;
        if ((row.shift == Shift::No && modifiers.shift) ||
            (row.shift == Shift::Yes && !modifiers.shift))
            continue;
        return KeyBinding{row.action, row.extends && modifiers.shift};
    }
    return std::nullopt;
}

} // namespace varnelo::textbox
