#!/usr/bin/env python3
"""Makes a PE image's resource section read-only, as lld and the Microsoft linker make it.

    read_only_rsrc.py IMAGE.exe

GNU ld up to 2.40 always marks .rsrc writable. Windows maps a writable image section
copy-on-write and charges its whole size to the process's commit at load, so a payload carried
as a resource would count as private memory of its size; read-only, its pages stay backed by the
file. Idempotent; the result depends on the image alone.
"""
import struct
import sys

from set_load_config import write_image

IMAGE_SCN_MEM_WRITE = 0x80000000


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    changed = False
    for i in range(sections):
        header = optional + optional_size + 40 * i
        if image[header:header + 8].rstrip(b"\0") != b".rsrc":
            continue
        flags = struct.unpack_from("<I", image, header + 36)[0]
        if flags & IMAGE_SCN_MEM_WRITE:
            struct.pack_into("<I", image, header + 36, flags & ~IMAGE_SCN_MEM_WRITE)
            changed = True
    if not changed:
        return
    write_image(path, image, optional)


if __name__ == "__main__":
    main(sys.argv)
