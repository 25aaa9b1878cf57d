/*
 * Finds what a key press does by scanning one constant table from the top and returning the first
 * row whose key, Control state and Shift condition all match. Two small builders keep the rows
 * consistent: caret moves accept Shift and let it extend, while the other rows treat Shift as part
 * of the match. Nothing is stored between calls, so the same key and modifiers give the same
 * binding.
 */
#include "textbox/TextBoxKeys.h"

namespace varnelo::textbox {
namespace {

// One row a key and its modifiers, as the system's stock edit box binds them.
// Shift on a row marked "extends" extends the selection instead of being part
// of the key.
enum class Ctrl : std::uint8_t { No, Yes };
// Any matches with or without Shift; No and Yes demand that state, which lets one key carry two
// actions.
enum class Shift : std::uint8_t { Any, No, Yes };

struct Row {
    Key key;
    Ctrl control;
    Shift shift;
    KeyAction action;
    CaretMove move;
    bool extends;
};

// A row that moves the caret, Shift extending the selection.
constexpr Row MoveRow(Key key, Ctrl control, CaretMove move)
{
    return {key, control, Shift::Any, KeyAction::Move, move, true};
}
// A row that edits or runs a command.
constexpr Row ActionRow(Key key, Ctrl control, Shift shift, KeyAction action)
{
    // TextStart only fills the field: move has meaning just for KeyAction::Move.
    return {key, control, shift, action, CaretMove::TextStart, false};
}

// The first match wins, so a new row that overlaps an earlier one for the same key and Control
// state would be hidden by it.
constexpr Row kTable[] = {
    MoveRow(Key::Left, Ctrl::No, CaretMove::PreviousCluster),
    MoveRow(Key::Left, Ctrl::Yes, CaretMove::PreviousWord),
    MoveRow(Key::Right, Ctrl::No, CaretMove::NextCluster),
    MoveRow(Key::Right, Ctrl::Yes, CaretMove::NextWord),
    MoveRow(Key::Up, Ctrl::No, CaretMove::LineUp),
    MoveRow(Key::Down, Ctrl::No, CaretMove::LineDown),
    MoveRow(Key::PageUp, Ctrl::No, CaretMove::PageUp),
    MoveRow(Key::PageDown, Ctrl::No, CaretMove::PageDown),
    MoveRow(Key::Home, Ctrl::No, CaretMove::LineStart),
    MoveRow(Key::Home, Ctrl::Yes, CaretMove::TextStart),
    MoveRow(Key::End, Ctrl::No, CaretMove::LineEnd),
    MoveRow(Key::End, Ctrl::Yes, CaretMove::TextEnd),
    ActionRow(Key::Backspace, Ctrl::No, Shift::Any, KeyAction::DeleteBackward),
    ActionRow(Key::Backspace, Ctrl::Yes, Shift::Any, KeyAction::DeleteWordBackward),
    ActionRow(Key::Delete, Ctrl::No, Shift::No, KeyAction::DeleteForward),
    ActionRow(Key::Delete, Ctrl::No, Shift::Yes, KeyAction::Cut),
    ActionRow(Key::Delete, Ctrl::Yes, Shift::Any, KeyAction::DeleteWordForward),
    ActionRow(Key::Insert, Ctrl::Yes, Shift::No, KeyAction::Copy),
    ActionRow(Key::Insert, Ctrl::No, Shift::Yes, KeyAction::Paste),
    ActionRow(Key::Return, Ctrl::No, Shift::Any, KeyAction::NewLine),
    ActionRow(Key::Tab, Ctrl::No, Shift::No, KeyAction::TypeTab),
    ActionRow(Key::A, Ctrl::Yes, Shift::No, KeyAction::SelectAll),
    ActionRow(Key::C, Ctrl::Yes, Shift::No, KeyAction::Copy),
    ActionRow(Key::V, Ctrl::Yes, Shift::No, KeyAction::Paste),
    ActionRow(Key::X, Ctrl::Yes, Shift::No, KeyAction::Cut),
    ActionRow(Key::Z, Ctrl::Yes, Shift::No, KeyAction::Undo),
    ActionRow(Key::Z, Ctrl::Yes, Shift::Yes, KeyAction::Redo),
    ActionRow(Key::Y, Ctrl::Yes, Shift::No, KeyAction::Redo),
};

} // namespace

std::optional<KeyBinding> BindingOf(Key key, KeyModifiers modifiers)
{
    for (const Row &row : kTable) {
        // Control must match exactly: Ctrl+Up does not fall back to the plain Up row and ends with
        // no binding.
        if (row.key != key || (row.control == Ctrl::Yes) != modifiers.control)
            continue;
        // Shift+Delete fails the Shift::No row and goes on to the Shift::Yes row, giving Cut.
        if ((row.shift == Shift::No && modifiers.shift) ||
            (row.shift == Shift::Yes && !modifiers.shift))
            continue;
        return KeyBinding{row.action, row.move, row.extends && modifiers.shift};
    }
    return std::nullopt;
}

} // namespace varnelo::textbox
