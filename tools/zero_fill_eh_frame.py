#!/usr/bin/env python3
"""Leaves the C runtime's unwind tables out of a PE image's file: its .eh_frame section becomes
zero-filled at load, as .bss is, and its bytes leave the file.

    zero_fill_eh_frame.py IMAGE.exe

The installer's own code and its C libraries are built without unwind tables and nothing in it
unwinds: no unwinder is linked (libgcc_eh), so crtbegin.o registers its frames with nobody. The
tables that remain come with MinGW's start-up objects, libgcc and libssp, and GNU ld's script
keeps every .eh_frame input section (KEEP), so they would stay in the file unread. A section
whose SizeOfRawData is 0 is loaded as VirtualSize bytes of zeros (Microsoft, "PE Format",
Section Table: "If this is less than VirtualSize, the remainder of the section is zero-filled");
the base relocations of its pages go too, so that it stays zeros wherever the image is loaded,
an empty table. The sections keep their addresses; those after it move down in the file.
Idempotent; the result depends on the image alone.
"""
import struct
import sys

from set_load_config import read_image, write_image

SECTION = b".eh_fram"  # ".eh_frame" in the image's eight-byte name field


def drop_relocations(image, optional, headers, size, rva):
    """Removes the base relocation blocks of the pages of [rva, rva + size)."""
    reloc_rva, reloc_size = struct.unpack_from("<II", image, optional + 96 + 5 * 8)
    for h in headers:
        vsize, vaddr, _, raw_at = struct.unpack_from("<IIII", image, h + 8)
        if vaddr <= reloc_rva < vaddr + vsize:
            break
    else:
        sys.exit("the base relocations lie in no section")
    start = raw_at + reloc_rva - vaddr
    blocks, pos = bytearray(), start
    while pos < start + reloc_size:
        page, block_size = struct.unpack_from("<II", image, pos)
        if not rva <= page < rva + size:
            blocks += image[pos:pos + block_size]
        pos += block_size
    image[start:start + reloc_size] = blocks + bytes(reloc_size - len(blocks))
    struct.pack_into("<I", image, optional + 96 + 5 * 8 + 4, len(blocks))
    struct.pack_into("<I", image, h + 8, vsize - (reloc_size - len(blocks)))


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    path = argv[1]
    image, optional, headers = read_image(path)
    found = [h for h in headers if image[h:h + 8] == SECTION]
    if len(found) != 1:
        sys.exit(f"{path}: {len(found)} .eh_frame sections")
    header = found[0]
    raw_size, raw_at = struct.unpack_from("<II", image, header + 16)
    if raw_size == 0:
        return
    # What lies in the file beyond the image's sections (a signature, a symbol table) would need
    # its own offset moved: the image must have none when this runs.
    end = max(sum(struct.unpack_from("<II", image, h + 16)) for h in headers)
    if end != len(image) or struct.unpack_from("<I", image, optional + 128 + 4)[0]:
        sys.exit(f"{path}: data beyond the sections (a signature?): run before signing")
    drop_relocations(image, optional, headers, *struct.unpack_from("<II", image, header + 8))
    del image[raw_at:raw_at + raw_size]
    struct.pack_into("<II", image, header + 16, 0, 0)
    for h in headers:
        at = struct.unpack_from("<I", image, h + 20)[0]
        if at > raw_at:
            struct.pack_into("<I", image, h + 20, at - raw_size)
    initialised = struct.unpack_from("<I", image, optional + 8)[0]  # SizeOfInitializedData
    struct.pack_into("<I", image, optional + 8, max(0, initialised - raw_size))
    write_image(path, image, optional)


if __name__ == "__main__":
    main(sys.argv)
