/*
 * Answers UI Automation's questions about a text box by asking the box afresh through source_,
 * keeping no copy of its text or selection. The system first asks for properties, the host
 * provider and patterns; the pattern pointers lead back to this same object, which then hands out
 * TextRange objects or reads and replaces the value. Disconnect nulls source_, so the answering
 * methods test it before use. Out parameters are given a defined value before that test, so a
 * failed call leaves nothing stale in them.
 */
#include "winui/UiaTextElement.h"

#include "winui/UiaCore.h"
#include "winui/UiaTextRange.h"
#include "winui/UiaValues.h"

#include <oleauto.h>

#include <algorithm>
#include <string>

namespace varnelo::win::uia {
namespace {

// VARIANT_TRUE is -1, not 1, so a C++ bool must be translated rather than assigned.
void SetBool(VARIANT *result, bool value)
{
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

HRESULT TextElement::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    // Each base has its own vtable pointer, so the casts select the right address within the
    // object. IUnknown must give the same pointer whichever interface is asked, because COM
    // clients compare it to tell objects apart; it is therefore tied to one base.
    if (iid == IID_IUnknown || iid == kIidRawElementProviderSimple)
        *object = static_cast<IRawElementProviderSimple *>(this);
    else if (iid == kIidTextProvider)
        *object = static_cast<ITextProvider *>(this);
    else if (iid == kIidValueProvider)
        *object = static_cast<IValueProvider *>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TextElement::AddRef()
{
    return ++references_;
}

ULONG TextElement::Release()
{
    // Keep the decremented value in a local: after the delete, references_ no longer exists to be
    // read.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TextElement::get_ProviderOptions(ProviderOptions *result)
{
    if (!result)
        return E_POINTER;
    *result = ProviderOptions_ServerSideProvider;
    return source_ ? S_OK : kElementNotAvailable;
}

HRESULT TextElement::GetPatternProvider(PATTERNID pattern, IUnknown **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    if (pattern == UIA_TextPatternId)
        *result = static_cast<ITextProvider *>(this);
    else if (pattern == UIA_ValuePatternId)
        *result = static_cast<IValueProvider *>(this);
    // A pattern the box lacks is no error: the caller gets S_OK with null, and only a pointer
    // really handed out gains a reference.
    if (*result)
        AddRef();
    return S_OK;
}

HRESULT TextElement::GetPropertyValue(PROPERTYID property, VARIANT *result)
{
    if (!result)
        return E_POINTER;
    // Done before the source test, so that a caller who clears the variant after a failure finds
    // VT_EMPTY.
    VariantInit(result);
    if (!source_)
        return kElementNotAvailable;
    switch (property) {
    case UIA_ControlTypePropertyId:
        result->vt = VT_I4;
        result->lVal = kEditControlType;
        break;
    case UIA_NamePropertyId: {
        const std::wstring name = source_->Name();
        result->vt = VT_BSTR;
        // The BSTR is a copy with its own length, so it outlives the local name; the client frees
        // it when it clears the variant.
        result->bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        break;
    }
    case UIA_IsKeyboardFocusablePropertyId:
    case UIA_IsTextPatternAvailablePropertyId:
    case UIA_IsValuePatternAvailablePropertyId:
        SetBool(result, true);
        break;
    case UIA_HasKeyboardFocusPropertyId:
        // A box without a window reports no focus. Without the first test, a null GetFocus would
        // equal the null window and yield true.
        SetBool(result, source_->Window() && GetFocus() == source_->Window());
        break;
    case UIA_IsEnabledPropertyId:
        // Without a window there is nothing to disable, so the box counts as enabled.
        SetBool(result, !source_->Window() || IsWindowEnabled(source_->Window()));
        break;
    case UIA_IsPasswordPropertyId:
        SetBool(result, false);
        break;
    case UIA_ValueIsReadOnlyPropertyId:
        SetBool(result, false); // the boxes are always editable
        break;
    case UIA_ValueValuePropertyId:
        result->vt = VT_BSTR;
        result->bstrVal = ToBstr(source_->Text());
        break;
    default:
        break; // VT_EMPTY: the host window's provider answers the rest
    }
    return S_OK;
}

HRESULT TextElement::get_HostRawElementProvider(IRawElementProviderSimple **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    if (!source_->Window())
        return S_OK; // not in a window: no host
    return HostProviderFromHwnd(source_->Window(), result);
}

HRESULT TextElement::GetSelection(SAFEARRAY **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    // A selection dragged backwards has its caret before its anchor: anchor 9 and caret 4 become
    // the range 4 to 9, and the direction is not passed on.
    const auto [anchor, caret] = source_->Selection();
    auto *range = new TextRange(*this, std::min(anchor, caret), std::max(anchor, caret));
    *result = RangeArray({range});
    // Gives up the reference the range was created with; from here it lives only by what the array
    // holds.
    range->Release();
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextElement::GetVisibleRanges(SAFEARRAY **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    const auto [from, to] = source_->VisibleRange();
    auto *range = new TextRange(*this, from, to);
    *result = RangeArray({range});
    range->Release();
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextElement::RangeFromChild(IRawElementProviderSimple *, ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    // The box has no embedded objects, so nothing is its child.
    return source_ ? E_INVALIDARG : kElementNotAvailable;
}

HRESULT TextElement::RangeFromPoint(UiaPoint point, ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    // The fractions are cut off, so 103.9 becomes 103. The result is an empty range, both ends at
    // the position found.
    const std::size_t position =
        source_->PositionAt({static_cast<LONG>(point.x), static_cast<LONG>(point.y)});
    *result = new TextRange(*this, position, position);
    return S_OK;
}

// The range spans the text at its present length. With 12 units it is 0 to 12, and text appended
// later stays outside it.
HRESULT TextElement::get_DocumentRange(ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    *result = new TextRange(*this, 0, source_->Text().size());
    return S_OK;
}

HRESULT TextElement::get_SupportedTextSelection(SupportedTextSelection *result)
{
    if (!result)
        return E_POINTER;
    *result = SupportedTextSelection_Single;
    return source_ ? S_OK : kElementNotAvailable;
}

HRESULT TextElement::SetValue(LPCWSTR value)
{
    if (!value)
        return E_INVALIDARG;
    if (!source_)
        return kElementNotAvailable;
    // The length comes from the terminating null, so an empty string clears the box. The cast
    // relies on wchar_t being 16 bits wide, as it is on Windows.
    const std::wstring_view text(value);
    source_->Replace(0, source_->Text().size(),
                     {reinterpret_cast<const char16_t *>(text.data()), text.size()});
    return S_OK;
}

HRESULT TextElement::get_Value(BSTR *result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source_)
        return kElementNotAvailable;
    *result = ToBstr(source_->Text());
    // A null BSTR stands for an empty string by convention, so null means failure only when there
    // was text to copy.
    return *result || source_->Text().empty() ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextElement::get_IsReadOnly(BOOL *result)
{
    if (!result)
        return E_POINTER;
    *result = FALSE;
    if (!source_)
        return kElementNotAvailable;
    return S_OK;
}

} // namespace varnelo::win::uia
