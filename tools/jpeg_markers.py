#!/usr/bin/env python3
"""Lays out the segments of a baseline JPEG as the installer's picture carries them.

    jpeg_markers.py IN.jpg OUT.jpg PRODUCT.json

Keeps the encoder's tables, frame, scan and entropy-coded data, drops its own APPn/COM segments
and writes, in this order: SOI, APP0 (JFIF 1.01, 300 x 300 dpi, no thumbnail), APP1 (Exif:
orientation 1, 300 dpi), APP1 (XMP), APP13 (Photoshop 3.0 resources), one DQT per table, SOF0,
one DHT per table, SOS, the data, EOI. Anything but one baseline scan without restarts is refused.
"""
import json
import struct
import sys

SOI, EOI, SOF0, DHT, DQT, SOS, DRI, APP0, APP1, APP13, COM = (
    0xD8, 0xD9, 0xC0, 0xC4, 0xDB, 0xDA, 0xDD, 0xE0, 0xE1, 0xED, 0xFE)
DPI = 300
XMP_SEGMENT_LENGTH = 4462  # the XMP packet's padding fills the APP1 segment to this length
XMP_NAMESPACE = b"http://ns.adobe.com/xap/1.0/\0"


def fail(msg):
    sys.exit(f"jpeg_markers: {msg}")


def segments(data):
    """(marker, payload) pairs up to SOS, then the scan's data up to EOI."""
    if data[:2] != b"\xff\xd8":
        fail("no SOI")
    pos, out = 2, []
    while True:
        if data[pos] != 0xFF:
            fail(f"no marker at offset {pos}")
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        out.append((marker, data[pos + 4:pos + 2 + length]))
        pos += 2 + length
        if marker == SOS:
            if data[-2:] != b"\xff\xd9":
                fail("no EOI at the end")
            return out, data[pos:-2]


def split_tables(payload, entry_size):
    """One payload per table of a DQT or DHT segment."""
    tables, pos = [], 0
    while pos < len(payload):
        size = entry_size(payload, pos)
        tables.append(payload[pos:pos + size])
        pos += size
    return tables


def dqt_size(p, pos):
    if p[pos] >> 4:
        fail("16-bit quantisation table")
    return 65


def dht_size(p, pos):
    return 17 + sum(p[pos + 1:pos + 17])


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def jfif():
    # version 1.01, units 1 (dots per inch), density, no thumbnail
    return b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 1, DPI, DPI, 0, 0)


def exif():
    """A TIFF header (big-endian) with one IFD: orientation, resolutions, unit."""
    entries = 4
    ifd = 8
    rationals = ifd + 2 + entries * 12 + 4
    body = struct.pack(">2sHI", b"MM", 42, ifd) + struct.pack(">H", entries)
    body += struct.pack(">HHIHH", 0x0112, 3, 1, 1, 0)           # Orientation: top left
    body += struct.pack(">HHII", 0x011A, 5, 1, rationals)       # XResolution
    body += struct.pack(">HHII", 0x011B, 5, 1, rationals + 8)   # YResolution
    body += struct.pack(">HHIHH", 0x0128, 3, 1, 2, 0)           # ResolutionUnit: inch
    body += struct.pack(">I", 0)                                # no next IFD
    body += struct.pack(">IIII", DPI, 1, DPI, 1)
    return b"Exif\0\0" + body


def xmp(product):
    def esc(text):
        return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

    head = (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
        ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
        '  <rdf:Description rdf:about=""\n'
        '    xmlns:dc="http://purl.org/dc/elements/1.1/"\n'
        '    xmlns:tiff="http://ns.adobe.com/tiff/1.0/">\n'
        f'   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">{esc(product["product_name"])}'
        '</rdf:li></rdf:Alt></dc:title>\n'
        f'   <dc:creator><rdf:Seq><rdf:li>{esc(product["company"])}</rdf:li></rdf:Seq></dc:creator>\n'
        f'   <dc:rights><rdf:Alt><rdf:li xml:lang="x-default">\u00a9 {product["year"]} '
        f'{esc(product["company"])}</rdf:li></rdf:Alt></dc:rights>\n'
        '   <tiff:Orientation>1</tiff:Orientation>\n'
        f'   <tiff:XResolution>{DPI}/1</tiff:XResolution>\n'
        f'   <tiff:YResolution>{DPI}/1</tiff:YResolution>\n'
        '   <tiff:ResolutionUnit>2</tiff:ResolutionUnit>\n'
        '  </rdf:Description>\n'
        ' </rdf:RDF>\n'
        '</x:xmpmeta>\n').encode("utf-8")
    tail = b'<?xpacket end="w"?>'
    padding = XMP_SEGMENT_LENGTH - 2 - len(XMP_NAMESPACE) - len(head) - len(tail)
    if padding < 1:
        fail("XMP packet too long for its segment")
    # Room for editors to grow the packet in place: lines of 99 spaces and a newline.
    pad = ((b" " * 99 + b"\n") * (padding // 100 + 1))[:padding - 1] + b"\n"
    return XMP_NAMESPACE + head + pad + tail


def photoshop():
    """One image resource block: IPTC-NAA (0x0404) holding only the record version."""
    iptc = b"\x1c\x02\x00\x00\x02\x00\x02"
    block = b"8BIM" + struct.pack(">H", 0x0404) + b"\0\0" + struct.pack(">I", len(iptc)) + iptc
    if len(iptc) % 2:
        block += b"\0"
    return b"Photoshop 3.0\0" + block


def check_frame(sof):
    precision, height, width, count = struct.unpack(">BHHB", sof[:6])
    comps = [tuple(sof[6 + 3 * i:9 + 3 * i]) for i in range(count)]
    if precision != 8 or comps != [(1, 0x22, 0), (2, 0x11, 1), (3, 0x11, 1)]:
        fail(f"frame is not 8-bit YCbCr 4:2:0 with tables 0, 1, 1: {comps}")


def check_scan(sos):
    count = sos[0]
    ss, se, a = sos[1 + 2 * count:4 + 2 * count]
    if count != 3 or (ss, se, a) != (0, 63, 0):
        fail("not one interleaved sequential scan")


def main():
    src, dst, product_file = sys.argv[1:4]
    with open(product_file, encoding="utf-8") as f:
        product = json.load(f)
    with open(src, "rb") as f:
        segs, data = segments(f.read())
    dqt, dht, sof, sos = [], [], None, None
    for marker, payload in segs:
        if marker == DQT:
            dqt += split_tables(payload, dqt_size)
        elif marker == DHT:
            dht += split_tables(payload, dht_size)
        elif marker == SOF0:
            sof = payload
        elif marker == SOS:
            sos = payload
        elif marker == DRI or 0xC1 <= marker <= 0xCF:
            fail(f"marker FF{marker:02X}: restarts or a non-baseline frame")
        elif not (APP0 <= marker <= 0xEF or marker == COM):
            fail(f"unexpected marker FF{marker:02X}")
    if sof is None or len(dqt) != 2 or len(dht) != 4:
        fail("need SOF0, two quantisation tables and four Huffman tables")
    check_frame(sof)
    check_scan(sos)
    out = b"\xff\xd8" + segment(APP0, jfif()) + segment(APP1, exif()) + segment(APP1, xmp(product))
    out += segment(APP13, photoshop())
    out += b"".join(segment(DQT, t) for t in dqt) + segment(SOF0, sof)
    out += b"".join(segment(DHT, t) for t in dht) + segment(SOS, sos) + data + b"\xff\xd9"
    with open(dst, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
