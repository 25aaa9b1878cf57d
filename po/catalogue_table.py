#!/usr/bin/env python3
"""Writes a compiled catalogue (.mo, as msgfmt makes it from a .po file) as a
C++ table for the Windows edition, which has no gettext: the entries sorted by
their English message, the header left out.

Usage: catalogue_table.py CATALOGUE.mo OUTPUT.cpp"""
import struct
import sys


def entries(mo):
    magic = struct.unpack_from("<I", mo)[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack_from(order + "4I", mo, 4)
    for i in range(count):
        length, offset = struct.unpack_from(order + "2I", mo, originals + 8 * i)
        message = mo[offset:offset + length]
        length, offset = struct.unpack_from(order + "2I", mo, translations + 8 * i)
        translation = mo[offset:offset + length]
        # Plural forms and contexts hold a NUL or EOT; the command line has neither.
        if b"\0" in message or b"\x04" in message:
            sys.exit(f"catalogue_table.py: plural forms and contexts are not supported: {message!r}")
        if message:
            yield message, translation


def literal(text):
    # Octal escapes for everything but printable ASCII: the compiler's source
    # character set plays no part, and no escape runs on into the next byte.
    return '"' + "".join(
        chr(b) if 32 <= b < 127 and b not in b'"\\?' else f"\\{b:03o}" for b in text) + '"'


def main():
    mo_path, output = sys.argv[1:]
    with open(mo_path, "rb") as f:
        rows = sorted(entries(f.read()))
    lines = [
        f"// Made by po/catalogue_table.py from {mo_path.rsplit('/', 1)[-1]}: do not edit.",
        '#include "cli/Catalogue.h"',
        "",
        "namespace varnelo::cli {",
        "namespace {",
        "",
        "const CatalogueEntry kEntries[] = {",
    ]
    lines += [f"    {{{literal(m)}, {literal(t)}}}," for m, t in rows]
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "const std::span<const CatalogueEntry> kChineseCatalogue(kEntries);",
        "",
        "} // namespace varnelo::cli",
        "",
    ]
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


main()
