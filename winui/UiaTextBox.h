// Screen readers' way into a text box: the box owns one UiaTextBox over
// itself, hands it WM_GETOBJECT, tells it when the text or the selection
// changed, and destroys it (or calls Disconnect) before it goes itself.
#pragma once

#include "winui/AccessibleTextSource.h"

#include <uiautomationcore.h>

namespace varnelo::win {

namespace uia {
class TextElement;
}

class UiaTextBox {
public:
    explicit UiaTextBox(AccessibleTextSource &source);
    ~UiaTextBox();
    UiaTextBox(const UiaTextBox &) = delete;
    UiaTextBox &operator=(const UiaTextBox &) = delete;

    // Answers WM_GETOBJECT when UI Automation asks for the box; false leaves
    // the message to DefWindowProc (for the older accessibility interface).
    bool AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT &result);

    // Tell listening clients; nothing is done when none listens.
    void TextChanged();
    void SelectionChanged();

    // Cuts the provider off the box: from now on every call a client makes
    // on it, or on a range from it, fails with UIA_E_ELEMENTNOTAVAILABLE.
    void Disconnect();

    // The element itself (no reference added), null once disconnected.
    IRawElementProviderSimple *Provider() const;

private:
    void Raise(EVENTID event);

    uia::TextElement *element_;
};

} // namespace varnelo::win
