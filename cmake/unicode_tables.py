"""What the generators of the project's Unicode tables share: reading
Unicode's data files, packing one byte per code point into a two-stage table
of 256-code-point blocks, and writing the C++ arrays of that table.
"""

import re
import sys

BLOCK = 256
LIMIT = 0x110000


def records(path):
    """(first, last, fields) for every data line of a UCD file."""
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [field.strip() for field in line.split(";")]
            first, _, last = fields[0].partition("..")
            yield int(first, 16), int(last or first, 16), fields[1:]


def version_of(path):
    with open(path, encoding="utf-8") as data:
        match = re.search(r"-(\d+\.\d+\.\d+)\.txt", data.readline())
    if not match:
        sys.exit(f"{path}: no version in its first line")
    return match.group(1)


def two_stage(values, block_of_name):
    """The distinct blocks of values and, for every block, which one it is."""
    blocks, block_of = [], []
    index = {}
    for start in range(0, LIMIT, BLOCK):
        block = tuple(values[start:start + BLOCK])
        if block not in index:
            index[block] = len(blocks)
            blocks.append(block)
        block_of.append(index[block])
    if len(blocks) > 256:
        sys.exit(f"more than 256 distinct blocks: widen {block_of_name}")
    return blocks, block_of


def table_declarations(prefix, blocks, block_of):
    """The header's lines for the table named after prefix."""
    return [
        f"inline constexpr std::uint32_t k{prefix}BlockSize = {BLOCK};",
        f"extern const std::uint8_t k{prefix}BlockOf[{len(block_of)}];",
        f"extern const std::uint8_t k{prefix}Blocks[{len(blocks)}][{BLOCK}];",
    ]


def table_definitions(prefix, blocks, block_of):
    """The source's lines defining the table named after prefix."""
    lines = [f"const std::uint8_t k{prefix}BlockOf[{len(block_of)}] = {{"]
    for start in range(0, len(block_of), 24):
        lines.append("    " + ", ".join(str(b) for b in block_of[start:start + 24]) + ",")
    lines += ["};", "", f"const std::uint8_t k{prefix}Blocks[{len(blocks)}][{BLOCK}] = {{"]
    for block in blocks:
        lines.append("    {")
        for start in range(0, BLOCK, 32):
            lines.append("        " + ", ".join(str(v) for v in block[start:start + 32]) + ",")
        lines.append("    },")
    lines.append("};")
    return lines


def write_if_changed(path, lines):
    """Leaves an unchanged file alone, so that nothing rebuilds for nothing."""
    text = "\n".join(lines) + "\n"
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as generated:
        generated.write(text)
