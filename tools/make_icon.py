#!/usr/bin/env python3
"""Writes the program icon: one 128 x 128 image of 32 bits per pixel, every field fixed here.

    make_icon.py ico RGBA OUT.ico
        RGBA: 128 x 128 pixels, 8-bit red, green, blue, alpha (straight), top row first.
    make_icon.py resources IN.ico IMAGE_ID GROUP.bin IMAGE.bin
        The icon group (RT_GROUP_ICON) and image (RT_ICON) resources of IN.ico's one image,
        the group naming the image by IMAGE_ID.

The image is a DIB: BITMAPINFOHEADER (height doubled for the AND mask, image size of the colour
part, all other fields 0), the blue-green-red-alpha rows bottom-up, then the 1-bit AND mask,
set where a pixel is fully transparent.
"""
import struct
import sys

SIZE = 128
BPP = 32
HEADER = struct.Struct("<IiiHHIIiiII")          # BITMAPINFOHEADER, 40 bytes
COLOUR_BYTES = SIZE * SIZE * 4
MASK_STRIDE = (SIZE + 31) // 32 * 4
MASK_BYTES = MASK_STRIDE * SIZE
IMAGE_BYTES = HEADER.size + COLOUR_BYTES + MASK_BYTES
ICONDIR = struct.Struct("<HHH")                  # reserved 0, type 1 (icon), count
ENTRY = struct.Struct("<BBBBHHI")                # width, height, colours, reserved, planes, bpp, bytes


def fail(msg):
    sys.exit(f"make_icon: {msg}")


def image(rgba):
    if len(rgba) != SIZE * SIZE * 4:
        fail(f"expected {SIZE * SIZE * 4} bytes of RGBA, got {len(rgba)}")
    out = bytearray(HEADER.pack(HEADER.size, SIZE, 2 * SIZE, 1, BPP, 0, COLOUR_BYTES, 0, 0, 0, 0))
    mask = bytearray(MASK_BYTES)
    for row in range(SIZE):
        top = SIZE - 1 - row                      # DIB rows run bottom-up
        for x in range(SIZE):
            r, g, b, a = rgba[(top * SIZE + x) * 4:(top * SIZE + x) * 4 + 4]
            if a == 0:
                r = g = b = 0                     # so that mask-and-xor drawing leaves the screen as is
                mask[row * MASK_STRIDE + x // 8] |= 0x80 >> (x % 8)
            out += bytes((b, g, r, a))
    return bytes(out + mask)


def entry(size_bytes):
    # 128 fits the byte fields as is (only 256 would be written as 0)
    return ENTRY.pack(SIZE, SIZE, 0, 0, 1, BPP, size_bytes)


def write_ico(rgba_file, out_file):
    with open(rgba_file, "rb") as f:
        img = image(f.read())
    offset = ICONDIR.size + ENTRY.size + 4
    with open(out_file, "wb") as f:
        f.write(ICONDIR.pack(0, 1, 1) + entry(len(img)) + struct.pack("<I", offset) + img)


def write_resources(ico_file, image_id, group_file, image_file):
    with open(ico_file, "rb") as f:
        ico = f.read()
    reserved, kind, count = ICONDIR.unpack_from(ico)
    if (reserved, kind, count) != (0, 1, 1):
        fail(f"{ico_file}: not an icon file with one image")
    fields = ENTRY.unpack_from(ico, ICONDIR.size)
    offset = struct.unpack_from("<I", ico, ICONDIR.size + ENTRY.size)[0]
    if fields != ENTRY.unpack(entry(IMAGE_BYTES)) or len(ico) != offset + IMAGE_BYTES:
        fail(f"{ico_file}: not one {SIZE} x {SIZE} image of {BPP} bits per pixel")
    img = ico[offset:]
    header = HEADER.unpack_from(img)
    if header != (HEADER.size, SIZE, 2 * SIZE, 1, BPP, 0, COLOUR_BYTES, 0, 0, 0, 0):
        fail(f"{ico_file}: unexpected bitmap header {header}")
    with open(group_file, "wb") as f:
        f.write(ICONDIR.pack(0, 1, 1) + entry(len(img)) + struct.pack("<H", image_id))
    with open(image_file, "wb") as f:
        f.write(img)


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "ico":
        write_ico(args[1], args[2])
    elif len(args) == 5 and args[0] == "resources":
        write_resources(args[1], int(args[2]), args[3], args[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
