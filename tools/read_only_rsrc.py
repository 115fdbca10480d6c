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

from set_load_config import read_image, write_image

IMAGE_SCN_MEM_WRITE = 0x80000000


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    image, optional, headers = read_image(path)
    changed = False
    for header in headers:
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
