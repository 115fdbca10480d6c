"""Writes the driver helper's icon: opaque 16 x 16 and 32 x 32 images of different patterns, so
that a test can tell which size a window draws, whatever the background."""
import struct
import sys


def image(size, colour_of):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        for x in range(size):
            r, g, b = colour_of(x, y)
            pixels += bytes((b, g, r, 255))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_row * size)  # mask all 0: opaque


def main(path):
    images = [
        (16, image(16, lambda x, y: (220, 40, 40) if (x // 4 + y // 4) % 2 else (250, 220, 30))),
        (32, image(32, lambda x, y: (30, 60, 200) if (x < 16) != (y < 16) else (40, 180, 70))),
    ]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
