// The keys a box answers, in the same terms on every system: each view turns
// its system's key codes into these, and one table says what each does.
#pragma once

#include "textbox/CaretMove.h"

#include <cstdint>
#include <optional>

namespace varnelo::textbox {

enum class Key : std::uint8_t {
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Backspace,
    Delete,
    Insert,
    Return,
    Tab,
    A,
    C,
    V,
    X,
    Y,
    Z,
};

struct KeyModifiers {
    bool shift = false;
    bool control = false;
};

// What a key does: moves the caret, runs a command or edits.
enum class KeyAction : std::uint8_t {
    Move,
    DeleteBackward,
    DeleteWordBackward,
    DeleteForward,
    DeleteWordForward,
    NewLine,
    TypeTab,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
};

struct KeyBinding {
    KeyAction action;
    CaretMove move; // for KeyAction::Move
    bool extends;   // Shift extends the selection
};

// The action bound to key with modifiers; none for a key the box leaves alone.
std::optional<KeyBinding> BindingOf(Key key, KeyModifiers modifiers);

} // namespace varnelo::textbox
