/*
 * Ties one text box to UI Automation: the root-object request is answered with the element, and
 * changes become events while clients listen. Disconnect ends the tie and clears element_, so the
 * destructor may safely repeat it and later calls do nothing.
 */
#include "winui/UiaTextBox.h"

#include "winui/UiaCore.h"
#include "winui/UiaTextElement.h"

namespace varnelo::win {

UiaTextBox::UiaTextBox(AccessibleTextSource &source) : element_(new uia::TextElement(source)) {}

UiaTextBox::~UiaTextBox()
{
    Disconnect();
}

bool UiaTextBox::AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    if (!element_ || static_cast<LONG>(lParam) != uia::kRootObjectId)
        return false;
    result = uia::ReturnRawElementProvider(element_->Source()->Window(), wParam, lParam, element_);
    return true;
}

void UiaTextBox::TextChanged()
{
    Raise(uia::kTextChangedEvent);
}

void UiaTextBox::SelectionChanged()
{
    Raise(uia::kTextSelectionChangedEvent);
}

void UiaTextBox::Raise(EVENTID event)
{
    if (element_ && uia::ClientsAreListening())
        uia::RaiseAutomationEvent(element_, event);
}

void UiaTextBox::Disconnect()
{
    if (!element_)
        return;
    // Read the window first, since Source() is null after the next step. The element is cut off
    // before the system is told, so a call arriving meanwhile fails instead of reaching the box.
    const HWND window = element_->Source()->Window();
    element_->Disconnect();
    uia::DisconnectProvider(element_);
    // Lets the system drop the references it keeps for the window.
    if (window)
        uia::ReturnRawElementProvider(window, 0, 0, nullptr);
    element_->Release();
    element_ = nullptr;
}

IRawElementProviderSimple *UiaTextBox::Provider() const
{
    return element_;
}

} // namespace varnelo::win
