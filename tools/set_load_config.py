#!/usr/bin/env python3
"""Points a PE image's load-configuration directory at its _load_config_used structure.

    set_load_config.py IMAGE.exe LINKER.map

GNU ld up to 2.40 links the structure but leaves the directory empty (lld fills it itself).
The structure's address comes from the linker's map, its size from its own first field, as the
Microsoft linker does. Idempotent; the result depends on the image alone.
"""
import re
import struct
import sys

LOAD_CONFIG = 10  # IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG
CHUNK = 1 << 20  # even, so that words never straddle two chunks


def pe_checksum(image, field):
    """The image checksum of the PE format: 16-bit one's-complement sum, plus the file size.

    Linear and in bounded memory, for images of any size: 2**16 is 1 modulo 0xFFFF, so a run of
    little-endian 16-bit words read as one number has their sum's remainder."""
    remainder = 0
    nonzero = False
    for start in range(0, len(image), CHUNK):
        chunk = bytes(image[start:start + CHUNK])
        if start <= field < start + CHUNK:
            at = field - start
            chunk = chunk[:at] + b"\0\0\0\0" + chunk[at + 4:]
        number = int.from_bytes(chunk, "little")
        nonzero = nonzero or number != 0
        remainder = (remainder + number) % 0xFFFF
    # The folded sum is 0xFFFF, not 0, for a non-zero sum that 0xFFFF divides.
    total = 0xFFFF if remainder == 0 and nonzero else remainder
    return total + len(image)


def read_image(path):
    """The PE image at `path` as a bytearray, the offset of its optional header and the offsets of
    its section headers; exits when it is no PE image."""
    with open(path, "rb") as f:
        image = bytearray(f.read())
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    return image, optional, [optional + optional_size + 40 * i for i in range(sections)]


def write_image(path, image, optional):
    """Writes `image` to `path`, its checksum (at `optional` + 64) made right if it has one."""
    checksum = optional + 64
    if struct.unpack_from("<I", image, checksum)[0]:  # GNU ld writes one: keep it right
        struct.pack_into("<I", image, checksum, pe_checksum(image, checksum))
    with open(path, "wb") as f:
        f.write(image)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    image_path, map_path = argv[1:]
    with open(map_path, encoding="utf-8", errors="replace") as f:
        found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+_?_load_config_used\s*$", f.read(), re.M)
    if len(found) != 1:
        sys.exit(f"{map_path}: _load_config_used is not in the map once ({len(found)} times)")
    address = int(found[0], 16)

    image, optional, headers = read_image(image_path)
    if struct.unpack_from("<H", image, optional)[0] != 0x10B:
        sys.exit(f"{image_path}: not a 32-bit image")
    image_base = struct.unpack_from("<I", image, optional + 28)[0]
    rva = address - image_base

    offset = None
    for header in headers:
        size, va, raw_size, raw = struct.unpack_from("<4I", image, header + 8)
        if va <= rva < va + min(size, raw_size):
            offset = raw + rva - va
    if offset is None:
        sys.exit(f"{image_path}: _load_config_used at RVA {rva:#x} is in no section's data")
    size = struct.unpack_from("<I", image, offset)[0]

    entry = optional + 96 + 8 * LOAD_CONFIG
    current = struct.unpack_from("<2I", image, entry)
    if current == (rva, size):
        return
    if current != (0, 0):
        sys.exit(f"{image_path}: the load-configuration directory already points elsewhere")
    struct.pack_into("<2I", image, entry, rva, size)
    write_image(image_path, image, optional)


if __name__ == "__main__":
    main(sys.argv)
