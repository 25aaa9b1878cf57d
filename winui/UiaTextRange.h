// A range of a text box's text for UI Automation: two UTF-16 offsets into
// the text exactly as stored, kept within the text as it changes.
#pragma once

#include "winui/UiaInterfaces.h"

#include <atomic>
#include <cstddef>

namespace varnelo::win::uia {

class TextElement;

class TextRange final : public ITextRangeProvider {
public:
    // Holds a reference to element; starts with one reference, the caller's.
    TextRange(TextElement &element, std::size_t start, std::size_t end);

    // The range behind an ITextRangeProvider, if it is one of ours.
    static TextRange *From(ITextRangeProvider *range);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITextRangeProvider
    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider *range, BOOL *result) override;
    HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                               ITextRangeProvider *target,
                                               TextPatternRangeEndpoint targetEndpoint,
                                               int *result) override;
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override;
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value, BOOL backward,
                                            ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                       ITextRangeProvider **result) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                VARIANT *result) override;
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY **result) override;
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple **result) override;
    HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR *result) override;
    HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int *result) override;
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit,
                                                 int count, int *result) override;
    HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint endpoint,
                                                  ITextRangeProvider *target,
                                                  TextPatternRangeEndpoint targetEndpoint) override;
    HRESULT STDMETHODCALLTYPE Select() override;
    HRESULT STDMETHODCALLTYPE AddToSelection() override;
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override;
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) override;
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY **result) override;

private:
    ~TextRange();
    std::size_t &Endpoint(TextPatternRangeEndpoint endpoint)
    {
        return endpoint == TextPatternRangeEndpoint_Start ? start_ : end_;
    }
    // Moves one endpoint; the other follows if it would be passed.
    void SetEndpoint(TextPatternRangeEndpoint endpoint, std::size_t position);

    std::atomic<ULONG> references_{1};
    TextElement &element_;
    std::size_t start_;
    std::size_t end_;
};

} // namespace varnelo::win::uia
