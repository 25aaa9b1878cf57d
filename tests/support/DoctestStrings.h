// How doctest shows UTF-16 text in a failure: as UTF-8.
#pragma once

#include "tests/support/Unicode.h"

#include <doctest/doctest.h>

#include <string>

namespace doctest {

template <> struct StringMaker<std::u16string> {
    static String convert(const std::u16string &text)
    {
        return ("u\"" + varnelo::test::Utf8(text) + "\"").c_str();
    }
};

} // namespace doctest
