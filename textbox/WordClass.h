// What Ctrl+arrows, a double-click and a screen reader's "word" take together:
// runs of letters (and digits, marks, ideographs), runs of spaces, runs of
// punctuation.
#pragma once

#include "textbox/WrapLayout.h"

namespace varnelo::textbox {

enum class WordClass { Space, Letter, Punctuation };

inline WordClass ClassOf(char32_t code)
{
    if (code == u' ' || code == u'\t' || code == 0x3000 || code == 0xA0 ||
        (code >= 0x2000 && code <= 0x200A) || IsLineBreakUnit(static_cast<char16_t>(code)))
        return WordClass::Space;
    if ((code >= 0x21 && code <= 0x2F && code != u'\'') || (code >= 0x3A && code <= 0x40) ||
        (code >= 0x5B && code <= 0x60 && code != u'_') || (code >= 0x7B && code <= 0x7E) ||
        (code >= 0x2010 && code <= 0x205E) || (code >= 0x3001 && code <= 0x3003) ||
        (code >= 0x3008 && code <= 0x3011) || (code >= 0xFF01 && code <= 0xFF0F) ||
        (code >= 0xFF1A && code <= 0xFF20) || (code >= 0xFF3B && code <= 0xFF40) ||
        (code >= 0xFF5B && code <= 0xFF65))
        return WordClass::Punctuation;
    return WordClass::Letter;
}

} // namespace varnelo::textbox
