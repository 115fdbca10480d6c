#!/usr/bin/env python3
"""Writes the payload archive as the byte-array value that the installer carries as a resource.

    payload_record.py ARCHIVE OUT

OUT holds the 8-byte head (dimension count 1, then the byte count, both 32-bit little-endian)
and then the archive's bytes. The output depends on the input bytes alone.
"""
import os
import shutil
import struct
import sys


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source, out = argv[1:]
    size = os.path.getsize(source)
    if not 0 < size < 2**31:
        # An empty byte array is a null reference, and the count is a signed 32-bit number.
        sys.exit(f"{source}: a payload of {size} bytes cannot be a byte-array value")
    with open(source, "rb") as archive, open(out, "wb") as record:
        record.write(struct.pack("<ii", 1, size))
        shutil.copyfileobj(archive, record, 1 << 20)


if __name__ == "__main__":
    main(sys.argv)
