#!/usr/bin/env python3
"""Makes a PE image's resource section read-only, as lld and the Microsoft linker make it, and
starts its bytes on a page of the file.

    read_only_rsrc.py IMAGE.exe

GNU ld up to 2.40 always marks .rsrc writable. Windows maps a writable image section
copy-on-write and charges its whole size to the process's commit at load, so a payload carried
as a resource would count as private memory of its size; read-only, its pages stay backed by the
file. Wine maps a section from the file only when its bytes start on a page of the file too
(GNU ld and lld align them to the image's file alignment, 512 bytes); otherwise it reads the
whole section into private memory when the program starts. So zero bytes (fewer than a page) go before .rsrc, and the
sections after it move down in the file; nothing moves in memory. Run after every other step that
moves sections in the file, and before signing. Idempotent; the result depends on the image
alone.
"""
import struct
import sys

from set_load_config import read_image, write_image

IMAGE_SCN_MEM_WRITE = 0x80000000
PAGE = 4096
# Data directory entries that hold file offsets, not addresses: the certificate table and the
# debug directory (whose entries point into the file).
FILE_OFFSET_DIRECTORIES = (4, 6)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    image, optional, headers = read_image(path)
    rsrc = [h for h in headers if image[h:h + 8].rstrip(b"\0") == b".rsrc"]
    if not rsrc:
        return
    header = rsrc[0]
    changed = False
    flags = struct.unpack_from("<I", image, header + 36)[0]
    if flags & IMAGE_SCN_MEM_WRITE:
        struct.pack_into("<I", image, header + 36, flags & ~IMAGE_SCN_MEM_WRITE)
        changed = True
    start = struct.unpack_from("<I", image, header + 20)[0]
    padding = -start % PAGE
    if padding:
        for entry in FILE_OFFSET_DIRECTORIES:
            if struct.unpack_from("<II", image, optional + 96 + 8 * entry) != (0, 0):
                sys.exit(f"{path}: data directory {entry} points into the file; move .rsrc first")
        coff = optional - 20  # the file header, before the optional header
        if struct.unpack_from("<I", image, coff + 8)[0]:  # PointerToSymbolTable
            sys.exit(f"{path}: has a COFF symbol table; move .rsrc before it is added")
        image[start:start] = bytes(padding)
        for h in headers:
            at = struct.unpack_from("<I", image, h + 20)[0]
            if at >= start and struct.unpack_from("<I", image, h + 16)[0]:
                struct.pack_into("<I", image, h + 20, at + padding)
        changed = True
    if changed:
        write_image(path, image, optional)


if __name__ == "__main__":
    main(sys.argv)
