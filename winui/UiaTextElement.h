// A text box as UI Automation sees it: an Edit element with the Text and
// Value patterns, answering from the box through AccessibleTextSource. The
// box may go while a client still holds the element: after Disconnect every
// call fails with UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include "winui/AccessibleTextSource.h"
#include "winui/UiaInterfaces.h"

#include <atomic>

namespace varnelo::win::uia {

class TextElement final : public IRawElementProviderSimple,
                          public ITextProvider,
                          public IValueProvider {
public:
    // Starts with one reference, the box's.
    explicit TextElement(AccessibleTextSource &source) : source_(&source) {}

    // The box, or null once it is gone.
    AccessibleTextSource *Source() const { return source_; }
    void Disconnect() { source_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions *result) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown **result) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT *result) override;
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple **result) override;

    // ITextProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY **result) override;
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY **result) override;
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple *child,
                                             ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection *result) override;

    // IValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR *result) override;
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL *result) override;

private:
    ~TextElement() = default;

    std::atomic<ULONG> references_{1};
    AccessibleTextSource *source_;
};

} // namespace varnelo::win::uia
