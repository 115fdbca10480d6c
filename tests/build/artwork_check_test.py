#!/usr/bin/env python3
"""tools/check_artwork.py against the artwork and against copies of it changed in one field each,
made here: the artwork passes, each copy is refused with its reason.

    artwork_check_test.py CHECK_ARTWORK.py ARTWORK.jpg
"""
import os
import struct
import subprocess
import sys
import tempfile

SOF0, SOS = 0xC0, 0xDA


def segment_at(data, marker):
    """The offset of the first segment with this marker (before the first scan's data)."""
    pos = 2
    while True:
        if data[pos + 1] == marker:
            return pos
        if data[pos + 1] == SOS:
            raise SystemExit(f"no marker {marker:#x} before the scan")
        pos += 2 + struct.unpack(">H", data[pos + 2:pos + 4])[0]


def with_byte(data, marker, offset, value):
    at = segment_at(data, marker) + offset
    return data[:at] + bytes([value]) + data[at + 1:]


def progressive(d):
    return with_byte(d, SOF0, 1, 0xC2)


def arithmetic(d):
    return with_byte(d, SOF0, 1, 0xC9)


def extended(d):
    return with_byte(d, SOF0, 1, 0xC1)


def twelve_bit(d):
    return with_byte(d, SOF0, 4, 12)  # marker, length, precision


def sampling_h2v1(d):
    return with_byte(d, SOF0, 4 + 6 + 1, 0x21)  # the luma's sampling byte


def sampling_444(d):
    return with_byte(d, SOF0, 4 + 6 + 1, 0x11)


def second_scan(d):
    """The scan header again after the data, as a multi-scan file has it."""
    at = segment_at(d, SOS)
    length = struct.unpack(">H", d[at + 2:at + 4])[0]
    return d[:-2] + d[at:at + 2 + length] + d[-2:]


def adobe_rgb(d):
    app14 = b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0)
    return d[:2] + b"\xff\xee" + struct.pack(">H", len(app14) + 2) + app14 + d[2:]


CASES = [
    (progressive, "progressive"),
    (arithmetic, "arithmetic coded"),
    (extended, "frame type SOF1, not baseline"),
    (twelve_bit, "12-bit samples"),
    (sampling_h2v1, "sampling ((2, 1), (1, 1), (1, 1))"),
    (sampling_444, "sampling ((1, 1), (1, 1), (1, 1))"),
    (second_scan, "2 scans"),
    (adobe_rgb, "RGB colours, not YCbCr"),
]


def run(tool, path):
    return subprocess.run([sys.executable, tool, path], capture_output=True, text=True)


def main():
    tool, artwork = sys.argv[1], sys.argv[2]
    with open(artwork, "rb") as f:
        data = f.read()
    failures = []
    result = run(tool, artwork)
    if result.returncode != 0:
        failures.append(f"the artwork itself is refused: {result.stderr.strip()}")
    with tempfile.TemporaryDirectory() as folder:
        for make, reason in CASES:
            path = os.path.join(folder, make.__name__ + ".jpg")
            with open(path, "wb") as f:
                f.write(make(data))
            result = run(tool, path)
            # The reason follows the file's name, which names the case too.
            if result.returncode == 0 or f"{path}: {reason}" not in result.stderr:
                failures.append(f"{make.__name__}: expected a refusal for '{reason}', got "
                                f"{result.returncode}: {result.stderr.strip()}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"the artwork passes; {len(CASES)} changed copies of it are refused")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
