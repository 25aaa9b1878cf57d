/*
 * Lets clients read, search, move and select part of a box's text through a pair of offsets.
 * Methods that need the box begin with VARNELO_RANGE_SOURCE, which fails once the box is gone and
 * cuts the stored offsets to the current text. That cut lasts: a range 5 to 20 over text shortened
 * to 8 becomes 5 to 8 and does not grow back. Another range passed as an argument is first
 * recognised by From. Unit boundaries come from EnclosingUnit, NextUnitStart and
 * PreviousUnitStart, and start_ never exceeds end_ between calls.
 */
#include "winui/UiaTextRange.h"

#include "winui/UiaCore.h"
#include "winui/UiaTextElement.h"
#include "winui/UiaTextUnits.h"
#include "winui/UiaValues.h"

#include <oleauto.h>

#include <algorithm>
#include <climits>
#include <string>

namespace varnelo::win::uia {
namespace {

// Answers QueryInterface with the TextRange itself, so that a range handed
// back by a client is known for one of ours.
constexpr IID kIidTextRangeSelf = {
    0x1628b37b, 0x80e3, 0x46ca, {0x82, 0xd3, 0x67, 0xc7, 0x0f, 0x0e, 0x78, 0x5e}};

// Offsets differ by a pointer-sized amount while clients receive an int; clamping keeps the sign
// of a distance that does not fit.
int Clamped(std::ptrdiff_t value)
{
    return static_cast<int>(std::clamp<std::ptrdiff_t>(value, INT_MIN, INT_MAX));
}

// The units upper-cased one by one, as an ordinal search that ignores case wants.
std::u16string Upper(std::u16string_view text)
{
    // The copy is upper-cased in place and keeps its length, so an offset found in it is valid in
    // the original text too.
    std::u16string upper(text);
    if (!upper.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t *>(upper.data()), static_cast<DWORD>(upper.size()));
    return upper;
}

} // namespace

// Every call starts here: no box, no answer; a text that shrank since, ends cut to it.
#define VARNELO_RANGE_SOURCE(source)                                                               \
    AccessibleTextSource *const source = element_.Source();                                        \
    if (!source)                                                                                   \
        return kElementNotAvailable;                                                               \
    end_ = std::min(end_, source->Text().size());                                                  \
    start_ = std::min(start_, end_)

// The ends may come in either order: 9 and 4 are stored as 4 and 9. The reference keeps the
// element alive, not the box, which is why calls must still ask for the source.
TextRange::TextRange(TextElement &element, std::size_t start, std::size_t end)
    : element_(element), start_(std::min(start, end)), end_(std::max(start, end))
{
    element_.AddRef();
}

TextRange::~TextRange()
{
    element_.Release();
}

TextRange *TextRange::From(ITextRangeProvider *range)
{
    // A foreign range does not know the private id and fails the query. One of ours stores its own
    // address, which makes the cast to TextRange valid.
    TextRange *ours = nullptr;
    if (!range ||
        FAILED(range->QueryInterface(kIidTextRangeSelf, reinterpret_cast<void **>(&ours))))
        return nullptr;
    // The query's reference is dropped at once, so the pointer returned is borrowed: it is good
    // only while the caller's own range is held.
    ours->Release();
    return ours;
}

HRESULT TextRange::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == kIidTextRangeProvider || iid == kIidTextRangeSelf) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TextRange::AddRef()
{
    return ++references_;
}

ULONG TextRange::Release()
{
    // Read the count only through this local, since the object may be deleted below.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

// Keeps the ends in order by collapsing the range: from 3 to 8, a start set to 10 gives 10 to 10,
// and an end set to 1 gives 1 to 1.
void TextRange::SetEndpoint(TextPatternRangeEndpoint endpoint, std::size_t position)
{
    Endpoint(endpoint) = position;
    if (start_ > end_)
        (endpoint == TextPatternRangeEndpoint_Start ? end_ : start_) = position;
}

HRESULT TextRange::Clone(ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    *result = new TextRange(element_, start_, end_);
    return S_OK;
}

HRESULT TextRange::Compare(ITextRangeProvider *range, BOOL *result)
{
    if (!result)
        return E_POINTER;
    *result = FALSE;
    VARNELO_RANGE_SOURCE(source);
    const TextRange *other = From(range);
    // A null or foreign range is an invalid argument, whereas one of ours from another element is
    // merely unequal.
    if (!other)
        return E_INVALIDARG;
    *result = &other->element_ == &element_ && other->start_ == start_ && other->end_ == end_;
    return S_OK;
}

// The result is the distance in units, which also gives its sign.
HRESULT TextRange::CompareEndpoints(TextPatternRangeEndpoint endpoint, ITextRangeProvider *target,
                                    TextPatternRangeEndpoint targetEndpoint, int *result)
{
    if (!result)
        return E_POINTER;
    *result = 0;
    VARNELO_RANGE_SOURCE(source);
    TextRange *other = From(target);
    // Offsets into different boxes have no common measure, so here another element's range is an
    // error.
    if (!other || &other->element_ != &element_)
        return E_INVALIDARG;
    const std::size_t size = source->Text().size();
    // Only this range was cut to the text above; the other may still hold an older, larger offset.
    // With 10 units left, a stored 15 counts as 10, and an endpoint at 4 then gives -6.
    const std::size_t theirs = std::min(other->Endpoint(targetEndpoint), size);
    *result = Clamped(static_cast<std::ptrdiff_t>(Endpoint(endpoint)) -
                      static_cast<std::ptrdiff_t>(theirs));
    return S_OK;
}

HRESULT TextRange::ExpandToEnclosingUnit(TextUnit unit)
{
    VARNELO_RANGE_SOURCE(source);
    // The start alone chooses the unit; the old end has no influence and may move either way.
    const auto [start, end] = EnclosingUnit(*source, unit, start_);
    start_ = start;
    end_ = end;
    return S_OK;
}

HRESULT TextRange::FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL, ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    return S_OK; // the text has one look throughout: no range differs in an attribute
}

HRESULT TextRange::FindText(BSTR text, BOOL backward, BOOL ignoreCase, ITextRangeProvider **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    if (!text || SysStringLen(text) == 0)
        return E_INVALIDARG;
    // Only this range's own text is searched, so a match must lie wholly inside it.
    std::u16string_view within = source->Text().substr(start_, end_ - start_);
    std::u16string_view wanted(reinterpret_cast<const char16_t *>(text), SysStringLen(text));
    // Declared outside the block because the views are pointed at them and are still used by the
    // search below.
    std::u16string upperWithin;
    std::u16string upperWanted;
    if (ignoreCase) {
        upperWithin = Upper(within);
        upperWanted = Upper(wanted);
        within = upperWithin;
        wanted = upperWanted;
    }
    const std::size_t found = backward ? within.rfind(wanted) : within.find(wanted);
    // The match position counts from the start of the range: in a range starting at 10, a match of
    // 3 units at 5 becomes 15 to 18. No match is S_OK with a null result.
    if (found != std::u16string_view::npos)
        *result = new TextRange(element_, start_ + found, start_ + found + wanted.size());
    return S_OK;
}

HRESULT TextRange::GetAttributeValue(TEXTATTRIBUTEID attribute, VARIANT *result)
{
    if (!result)
        return E_POINTER;
    VariantInit(result);
    VARNELO_RANGE_SOURCE(source);
    if (attribute == kIsReadOnlyAttribute) {
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE; // the boxes are always editable
        return S_OK;
    }
    // Other attributes answer with the system's reserved object for "not supported". Its reference
    // passes to the variant, whose clearing releases it; if the core supplies none, the variant
    // stays VT_EMPTY.
    IUnknown *notSupported = nullptr;
    if (SUCCEEDED(GetReservedNotSupportedValue(&notSupported)) && notSupported) {
        result->vt = VT_UNKNOWN;
        result->punkVal = notSupported;
    }
    return S_OK;
}

HRESULT TextRange::GetBoundingRectangles(SAFEARRAY **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    *result = RectArray(source->Bounds(start_, end_));
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextRange::GetEnclosingElement(IRawElementProviderSimple **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    *result = &element_;
    // The pointer handed out needs a reference of its own, apart from the one this range holds
    // until its destructor.
    element_.AddRef();
    return S_OK;
}

HRESULT TextRange::GetText(int maxLength, BSTR *result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    // -1 means no limit, and 0 asks for an empty string.
    if (maxLength < -1)
        return E_INVALIDARG;
    std::size_t length = end_ - start_;
    // Tested before the cast, since -1 as a size would become enormous. A limit of 5 on the range
    // 2 to 12 returns the units from 2 up to 7.
    if (maxLength >= 0)
        length = std::min(length, static_cast<std::size_t>(maxLength));
    *result = ToBstr(source->Text().substr(start_, length));
    return *result ? S_OK : E_OUTOFMEMORY;
}

// The start moves by whole units; the range then spans the unit there, or
// stays empty if it was.
HRESULT TextRange::Move(TextUnit unit, int count, int *result)
{
    if (!result)
        return E_POINTER;
    *result = 0;
    VARNELO_RANGE_SOURCE(source);
    const bool empty = start_ == end_;
    const std::size_t size = source->Text().size();
    // A range with text first steps back to the start of its unit, so that moves count from there;
    // an empty one counts from where it stands.
    std::size_t position = empty ? start_ : EnclosingUnit(*source, unit, start_).first;
    int moved = 0;
    // With units starting at 0, 4 and 8 in a text of 13, take the range 5 to 6 and a count of 5.
    // It starts from 4 and reaches 8; the next stop would be 13, the end, so it halts with 1 moved
    // and spans 8 to 13.
    for (; moved < count; ++moved) {
        const std::size_t next = NextUnitStart(*source, unit, position);
        // Past the last unit only an empty range may go, to the end of the text.
        if (next == position || (next == size && !empty))
            break;
        position = next;
    }
    // At most one of the two loops runs: a positive count never leaves moved above it, and a
    // negative one skips the first.
    for (; moved > count; --moved) {
        const std::size_t previous = PreviousUnitStart(*source, unit, position);
        if (previous == position)
            break;
        position = previous;
    }
    // If no step was possible, or count is 0, the range stays as it was and is not widened to its
    // unit.
    if (moved != 0) {
        start_ = position;
        end_ = empty ? position : EnclosingUnit(*source, unit, position).second;
    }
    *result = moved;
    return S_OK;
}

HRESULT TextRange::MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                      int *result)
{
    if (!result)
        return E_POINTER;
    *result = 0;
    VARNELO_RANGE_SOURCE(source);
    // Unlike Move, this neither goes back to the start of a unit nor stops short of the end of the
    // text, so an endpoint can reach the very last offset.
    std::size_t position = Endpoint(endpoint);
    int moved = 0;
    for (; moved < count; ++moved) {
        const std::size_t next = NextUnitStart(*source, unit, position);
        if (next == position)
            break;
        position = next;
    }
    for (; moved > count; --moved) {
        const std::size_t previous = PreviousUnitStart(*source, unit, position);
        if (previous == position)
            break;
        position = previous;
    }
    // The other endpoint may be carried along here, but the result counts only the steps of the
    // one asked for.
    SetEndpoint(endpoint, position);
    *result = moved;
    return S_OK;
}

HRESULT TextRange::MoveEndpointByRange(TextPatternRangeEndpoint endpoint,
                                       ITextRangeProvider *target,
                                       TextPatternRangeEndpoint targetEndpoint)
{
    VARNELO_RANGE_SOURCE(source);
    TextRange *other = From(target);
    if (!other || &other->element_ != &element_)
        return E_INVALIDARG;
    // The other range's offset may be out of date, so it is cut to the present text. It is passed
    // by value, so target may even be this same range: moving its start to its own end leaves it
    // empty.
    SetEndpoint(endpoint, std::min(other->Endpoint(targetEndpoint), source->Text().size()));
    return S_OK;
}

HRESULT TextRange::Select()
{
    VARNELO_RANGE_SOURCE(source);
    source->Select(start_, end_);
    return S_OK;
}

HRESULT TextRange::AddToSelection()
{
    VARNELO_RANGE_SOURCE(source);
    return kInvalidOperation; // one selection only
}

HRESULT TextRange::RemoveFromSelection()
{
    // A box that is gone takes precedence, reported as kElementNotAvailable; otherwise the call is
    // refused whatever the range covers.
    VARNELO_RANGE_SOURCE(source);
    return kInvalidOperation;
}

HRESULT TextRange::ScrollIntoView(BOOL alignToTop)
{
    VARNELO_RANGE_SOURCE(source);
    // The flag chooses which end is brought into view: the start when aligning to the top, else
    // the end.
    source->ScrollTo(alignToTop ? start_ : end_);
    return S_OK;
}

// Having no children is answered with an empty array rather than null, so null can only mean that
// creating it failed.
HRESULT TextRange::GetChildren(SAFEARRAY **result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    VARNELO_RANGE_SOURCE(source);
    *result = RangeArray({});
    return *result ? S_OK : E_OUTOFMEMORY;
}

#undef VARNELO_RANGE_SOURCE

} // namespace varnelo::win::uia
