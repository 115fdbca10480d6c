#!/usr/bin/env python3
"""Refuses a picture that the installer's trimmed JPEG decoder cannot read.

    check_artwork.py PICTURE.jpg

The decoder (scripts/deps, cmake/jpeg-decoder.patch) reads baseline Huffman-coded JPEGs of one
interleaved scan, 8-bit YCbCr sampled as the artwork is (4:2:0). Anything else is refused here,
naming what the picture has, so that no installer is built with a picture that would not show.
"""
import struct
import sys

SOI, SOF0, DHT, JPG, DAC, SOS, EOI, APP14 = 0xD8, 0xC0, 0xC4, 0xC8, 0xCC, 0xDA, 0xD9, 0xEE
PROGRESSIVE_SOF = {0xC2, 0xC6, 0xCA, 0xCE}
ARITHMETIC_SOF = {0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}
STANDALONE = {0x01} | set(range(0xD0, 0xD8))  # TEM and the restart markers carry no length
# (horizontal, vertical) sampling of Y, Cb and Cr: 2x2 luma blocks to one block of each chroma.
ARTWORK_SAMPLING = ((2, 2), (1, 1), (1, 1))


def refuse(path, why):
    sys.exit(f"check_artwork: {path}: {why}: the installer's decoder cannot read it")


def markers(path, data):
    """(marker, payload) for every marker segment of the file, the scans' data skipped."""
    if data[:2] != b"\xff\xd8":
        refuse(path, "not a JPEG (no SOI)")
    pos = 2
    while pos + 1 < len(data):
        if data[pos] != 0xFF:
            refuse(path, f"no marker at offset {pos}")
        marker = data[pos + 1]
        if marker == 0xFF:  # fill byte
            pos += 1
            continue
        if marker == EOI:
            return
        if marker in STANDALONE:
            pos += 2
            continue
        (length,) = struct.unpack(">H", data[pos + 2:pos + 4])
        yield marker, data[pos + 4:pos + 2 + length]
        pos += 2 + length
        if marker == SOS:  # entropy-coded data up to the next marker that is not a restart
            while pos + 1 < len(data) and not (
                    data[pos] == 0xFF and data[pos + 1] != 0 and data[pos + 1] not in STANDALONE):
                pos += 1
    refuse(path, "no EOI")


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    frames = scans = 0
    for marker, payload in markers(path, data):
        if marker in PROGRESSIVE_SOF:
            refuse(path, "progressive")
        if marker in ARITHMETIC_SOF or marker == DAC:
            refuse(path, "arithmetic coded")
        if 0xC0 <= marker <= 0xCF and marker not in (SOF0, DHT, JPG, DAC):
            refuse(path, f"frame type SOF{marker - 0xC0}, not baseline")
        if marker == SOF0:
            frames += 1
            precision, count = payload[0], payload[5]
            if precision != 8:
                refuse(path, f"{precision}-bit samples")
            sampling = tuple((payload[7 + 3 * i] >> 4, payload[7 + 3 * i] & 15)
                             for i in range(count))
            if sampling != ARTWORK_SAMPLING:
                refuse(path, f"sampling {sampling}, not {ARTWORK_SAMPLING}")
        if marker == SOS:
            scans += 1
            if payload[0] != len(ARTWORK_SAMPLING):
                refuse(path, f"a scan of {payload[0]} components, not one interleaved scan")
        # Adobe's marker: transform 0 is RGB (or CMYK), not YCbCr.
        if marker == APP14 and payload[:5] == b"Adobe" and len(payload) >= 12 and payload[11] == 0:
            refuse(path, "RGB colours, not YCbCr")
    if frames != 1:
        refuse(path, f"{frames} frames")
    if scans != 1:
        refuse(path, f"{scans} scans, not one interleaved scan")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    check(sys.argv[1])
