#include "ui/GenerateText.h"

#include "interleave/Interleave.h"

namespace varnelo {

QString GenerateText(const QString &input, TSuffixKind kind)
{
    // QString holds UTF-16, so the core reads and writes the strings' own buffers.
    const std::u16string kept = DropLineBreaks(
        std::u16string_view(reinterpret_cast<const char16_t *>(input.utf16()), input.size()));
    QString result(2 * static_cast<qsizetype>(kept.size()), Qt::Uninitialized);
    const std::size_t written =
        InterleaveInto(kept, kind, reinterpret_cast<char16_t *>(result.data()));
    result.truncate(static_cast<qsizetype>(written));
    return result;
}

} // namespace varnelo
