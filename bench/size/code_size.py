#!/usr/bin/env python3
"""The code bytes of a program linked by GNU ld for Windows, summed per library from its map.

    code_size.py PROGRAM.exe PROGRAM.exe.map [--exclude OBJECT=NAME]... [--total] [--budget N]

Code bytes are the file's bytes less .rsrc, the zero bytes that start it on a page of the file
(tools/read_only_rsrc.py), and the data objects named by --exclude (matched by the end of the
object's path, e.g. archive.S.obj=payload). Every input section of a section
that the file holds is counted for its library (archive), or for its object when it is none;
what no input section accounts for (headers, alignment) is listed as such.
With --total only the code bytes are printed. With --budget it fails when the code bytes are more
than N.
"""
import argparse
import collections
import os
import re
import struct
import sys

# Output sections with no bytes in the file, or not part of the program.
NOT_IN_FILE = re.compile(r"^\.(bss|debug|zdebug|stab|edata|pdata|endjunk)")
# " .text  0x00401000  0x4e0 path" or, after a long section name alone on its line, the rest.
INPUT = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def raw_sections(exe):
    """The raw size and file offset of each section in the PE file, by its (eight-byte) name."""
    with open(exe, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    out = {}
    for i in range(sections):
        name, _, _, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        out[name.rstrip(b"\0").decode("ascii", "replace")] = (raw_size, raw_at)
    return out


def raw_sizes(exe):
    """The raw size of each section in the PE file, by its (eight-byte) name."""
    return {name: size for name, (size, _) in raw_sections(exe).items()}


def rsrc_padding(exe):
    """The bytes between the end of the section data before .rsrc and .rsrc's own."""
    sections = raw_sections(exe)
    if ".rsrc" not in sections:
        return 0
    start = sections[".rsrc"][1]
    ends = [at + size for size, at in sections.values() if size and at < start]
    return start - max(ends) if ends else 0


def part_of(path):
    """The library an input file belongs to: an archive's name, or the object's own name."""
    if path == "dll stuff" or path.startswith("LONG "):  # what ld makes itself
        return "made by the linker (import and relocation tables, lists)"
    m = re.match(r"^(.*\.a)\((.*)\)$", path)
    if m:
        return os.path.basename(m.group(1))
    return os.path.basename(path)


def rsrc_bytes(exe):
    """The raw size of the .rsrc section in the PE file."""
    return raw_sizes(exe).get(".rsrc", 0)


def sizes(map_file, empty=()):
    """Input section bytes per library, less the sections that have no bytes in the file."""
    parts = collections.Counter()
    section = None
    with open(map_file, encoding="utf-8", errors="replace") as f:
        lines = iter(f.read().split("\n"))
    started = False
    for line in lines:
        if line.startswith("Linker script and memory map"):
            started = True
            continue
        if not started:
            continue
        if line and not line[0].isspace():
            section = line.split()[0]
            continue
        if (section is None or NOT_IN_FILE.match(section) or section[:8] in empty
                or line.startswith(" *")):
            continue
        m = INPUT.match(line)
        if not m:
            continue
        size, path = int(m.group(3), 16), m.group(4)
        if size == 0 or path.startswith("0x"):
            continue
        parts[part_of(path)] += size
    return parts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("map")
    ap.add_argument("--exclude", action="append", default=[], metavar="OBJECT=NAME")
    ap.add_argument("--total", action="store_true")
    ap.add_argument("--budget", type=int, metavar="N")
    args = ap.parse_args()

    file_bytes = os.path.getsize(args.exe)
    raw = raw_sizes(args.exe)
    parts = sizes(args.map, {name for name, size in raw.items() if size == 0})
    excluded = collections.Counter()
    for rule in args.exclude:
        suffix, name = rule.split("=", 1)
        for part in list(parts):
            if part.endswith(os.path.basename(suffix)):
                excluded[name] += parts.pop(part)
    excluded[".rsrc"] = raw.get(".rsrc", 0)
    excluded["the page alignment of .rsrc"] = rsrc_padding(args.exe)
    for part in list(parts):
        if part.endswith(".res"):  # the resource object's bytes are the .rsrc section's
            del parts[part]
    code = file_bytes - sum(excluded.values())
    over = args.budget is not None and code > args.budget
    if over:
        print(f"{os.path.basename(args.exe)}: {code:,} code bytes, over the budget of "
              f"{args.budget:,}", file=sys.stderr)
    if args.total:
        print(code)
        return 1 if over else 0
    print(f"{os.path.basename(args.exe)}: {code:,} code bytes (file {file_bytes:,} less "
          + ", ".join(f"{n} {b:,}" for n, b in sorted(excluded.items())) + ")")
    for part, size in parts.most_common():
        print(f"  {size:>9,}  {part}")
    print(f"  {code - sum(parts.values()):>9,}  headers and alignment")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
