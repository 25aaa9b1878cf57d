// The UI Automation interfaces, identifiers and enums a text provider needs
// that MinGW-w64's headers (10.0) leave out: the Text and Value patterns are
// declared here, in the order of the system's vtables, in a namespace of
// their own so that fuller headers never collide with them. Its
// uiautomationcoreapi.h does not compile as C++ (a parameter named "new"),
// so what is needed of it is here too.
#pragma once

#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace varnelo::win::uia {

// These values cross the COM boundary as plain integers counted from 0, smallest unit first, so
// Character is 0 and Document is 6. Inserting or reordering one would change what a client's
// request means.
enum TextUnit {
    TextUnit_Character,
    TextUnit_Format,
    TextUnit_Word,
    TextUnit_Line,
    TextUnit_Paragraph,
    TextUnit_Page,
    TextUnit_Document
};
// Start is 0 and End is 1. TextRange tests only for Start, so whatever else arrives is taken as
// End.
enum TextPatternRangeEndpoint { TextPatternRangeEndpoint_Start, TextPatternRangeEndpoint_End };
// TextElement reports Single, which is why a range refuses to add to or remove from the selection.
enum SupportedTextSelection {
    SupportedTextSelection_None,
    SupportedTextSelection_Single,
    SupportedTextSelection_Multiple
};

// Passed by value to RangeFromPoint, so the size and order of the two doubles belong to the binary
// call and must not change.
struct UiaPoint {
    double x;
    double y;
};

// A LONG because AnswerGetObject narrows lParam before comparing: both -25 widened to 64 bits and
// the zero-extended 0xFFFFFFE7 then match.
inline constexpr LONG kRootObjectId = -25; // UiaRootObjectId

// MinGW's UIA_E_ values are unsigned, which no HRESULT takes without a cast.
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
// Returned by ranges for selection changes that a single selection cannot carry out.
inline constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);

// UiaTextBox passes these two ids to RaiseAutomationEvent when the box reports a change.
inline constexpr EVENTID kTextSelectionChangedEvent = 20014;
inline constexpr EVENTID kTextChangedEvent = 20015;
inline constexpr int kEditControlType = 50004;
inline constexpr TEXTATTRIBUTEID kIsReadOnlyAttribute = 40015;

// The system calls these methods by vtable slot, after the three of IUnknown, so their order and
// signatures are fixed. A virtual destructor would take slots too and shift what follows;
// implementers instead delete themselves from Release, through their own final class.
struct ITextRangeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider *range, BOOL *result) = 0;
    // The result is negative when this range's endpoint lies before the target's, zero when they
    // meet, and positive when it lies after.
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                                       ITextRangeProvider *target,
                                                       TextPatternRangeEndpoint targetEndpoint,
                                                       int *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value,
                                                    BOOL backward, ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                               ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                        VARIANT *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR *result) = 0;
    // The result is the signed number of units really moved, which is nearer zero than count when
    // the text ends first.
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint,
                                                         TextUnit unit, int count, int *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider *target,
                        TextPatternRangeEndpoint targetEndpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY **result) = 0;
};

// Ranges returned through these methods carry a reference that belongs to the caller, who must
// release it.
struct ITextProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple *child,
                                                     ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point,
                                                     ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider **result) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(SupportedTextSelection *result) = 0;
};

struct IValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    // The caller owns the returned string and frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL *result) = 0;
};

// The interfaces above have no uuid attached, so QueryInterface compares against these constants.
// A wrong digit would make a client's request end in E_NOINTERFACE.
inline constexpr IID kIidTextRangeProvider = {
    0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};
inline constexpr IID kIidTextProvider = {
    0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
inline constexpr IID kIidValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
inline constexpr IID kIidRawElementProviderSimple = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};

} // namespace varnelo::win::uia
