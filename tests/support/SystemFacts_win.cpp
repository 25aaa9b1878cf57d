#include "tests/support/SystemFacts.h"
#include "tests/support/Unicode.h"

#include <windows.h>

#include <cwctype>

namespace varnelo::test {

std::string SystemPhrase(Problem problem)
{
    const DWORD code = problem == Problem::NoSuchFile ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::u16string phrase(text, text + (text != nullptr ? length : 0));
    if (text != nullptr)
        LocalFree(text);
    while (!phrase.empty() && (phrase.back() == u'.' || phrase.back() == u'\u3002' ||
                               std::iswspace(static_cast<wint_t>(phrase.back()))))
        phrase.pop_back();
    return Utf8(phrase);
}

bool EndedByClosedReader(const ProcessResult &result)
{
    return !result.crashed && !result.timedOut;
}

// Windows has no device that is always full; a path like /dev/full would name
// a file on the current drive, which the test must not replace.
std::optional<std::string> FullDevice()
{
    return std::nullopt;
}

bool WritesReadOnlyFiles()
{
    return false; // the read-only attribute holds for administrators too
}

} // namespace varnelo::test
