/*
 * Strips line breaks inside the input's own buffer, then interleaves what is left into a second
 * buffer.
 */
#include "ui/GenerateText.h"

#include "interleave/Interleave.h"
#include "ui/HugePages.h"

namespace varnelo {

QString GenerateText(QString input, TSuffixKind kind)
{
    // QString holds UTF-16, so the core reads and writes the strings' own buffers.
    auto *const units = reinterpret_cast<char16_t *>(input.data());
    // The non-const data() has detached input from any string sharing its buffer, so compacting in
    // place leaves the caller's text alone.
    const std::size_t kept = DropLineBreaksInto(
        std::u16string_view(units, static_cast<std::size_t>(input.size())), units);
    // Two units are reserved for each one kept, so 10 kept reserve 20; truncate later drops the
    // part InterleaveInto left unwritten.
    QString result(2 * static_cast<qsizetype>(kept), Qt::Uninitialized);
    AdviseHugePages(result.data(), static_cast<std::size_t>(result.size()) * sizeof(QChar));
    const std::size_t written = InterleaveInto(std::u16string_view(units, kept), kind,
                                               reinterpret_cast<char16_t *>(result.data()));
    result.truncate(static_cast<qsizetype>(written));
    return result;
}

} // namespace varnelo
