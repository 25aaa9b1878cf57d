/*
 * Copies text, ranges and rectangles into newly allocated BSTRs and SAFEARRAYs, which the caller
 * then owns and must free.
 */
#include "winui/UiaValues.h"

#include <oleauto.h>

namespace varnelo::win::uia {

BSTR ToBstr(std::u16string_view text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()),
                             static_cast<UINT>(text.size()));
}

SAFEARRAY *RangeArray(const std::vector<ITextRangeProvider *> &ranges)
{
    SAFEARRAY *array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(ranges.size()));
    if (!array)
        return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(ranges.size()); ++i) {
        // Storing an interface pointer makes the array take its own reference, so the caller's
        // references stay as they were.
        if (FAILED(SafeArrayPutElement(array, &i, ranges[static_cast<std::size_t>(i)]))) {
            // Destroying the array releases the ranges already stored.
            SafeArrayDestroy(array);
            return nullptr;
        }
    }
    return array;
}

SAFEARRAY *RectArray(const std::vector<RECT> &rects)
{
    // Four doubles per rectangle in one flat array: two rectangles give eight elements, the second
    // starting at index 4.
    SAFEARRAY *array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(rects.size() * 4));
    if (!array)
        return nullptr;
    LONG i = 0;
    for (const RECT &rect : rects) {
        double values[4] = {double(rect.left), double(rect.top), double(rect.right - rect.left),
                            double(rect.bottom - rect.top)};
        for (double &value : values) {
            SafeArrayPutElement(array, &i, &value);
            ++i;
        }
    }
    return array;
}

} // namespace varnelo::win::uia
