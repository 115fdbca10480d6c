#!/usr/bin/env python3
"""Writes the executable's version block as a raw RT_VERSION resource.

    make_version.py PRODUCT.json OUT.bin

The block is built here rather than by a VERSIONINFO statement because the resource compiler
always writes structure version 0x00010000 and ours is 0. Layout: VS_VERSIONINFO with the
VS_FIXEDFILEINFO, a StringFileInfo with one Chinese (PRC), Unicode table and a VarFileInfo with
its Translation; every node starts on a 32-bit boundary, keys and texts are UTF-16LE.
"""
import json
import struct
import sys

LANGUAGE = 0x0804          # Chinese (PRC)
CODE_PAGE = 0x04B0         # Unicode (UTF-16)
SIGNATURE = 0xFEEF04BD
STRUCTURE_VERSION = 0
FILE_OS = 0x4              # VOS__WINDOWS32
FILE_TYPE = 0x1            # VFT_APP
BINARY, TEXT = 0, 1        # wType of a node


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value=b"", value_length=0, kind=BINARY, children=()):
    """One node: wLength, wValueLength, wType, key, padding, value, padding, children.

    wLength counts up to the end of the last child, without that child's trailing padding."""
    body = pad4(struct.pack("<HHH", 0, value_length, kind) + utf16z(key))
    body += value
    if children:
        body = pad4(body) + b"".join(pad4(c) for c in children[:-1]) + children[-1]
    return struct.pack("<H", len(body)) + body[2:]


def version_words(text):
    parts = [int(p) for p in text.split(".")]
    if len(parts) != 4 or not all(0 <= p <= 0xFFFF for p in parts):
        sys.exit(f"make_version: bad version {text!r}")
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


def string(key, text):
    value = utf16z(text)
    return node(key, value, len(value) // 2, TEXT)


def version_block(product):
    ms, ls = version_words(product["version"])
    fixed = struct.pack("<13I", SIGNATURE, STRUCTURE_VERSION, ms, ls, ms, ls,
                        0, 0, FILE_OS, FILE_TYPE, 0, 0, 0)
    description = product["product"] + "\r\n" + product["about"]
    table = node(f"{LANGUAGE:04X}{CODE_PAGE:04X}", kind=TEXT, children=[
        string("FileVersion", product["version"]),
        string("FileDescription", description),
        string("ProductName", product["product_name"]),
        string("ProductVersion", product["version"]),
        string("CompanyName", product["company"]),
        string("LegalCopyright", description),
        string("Comments", description),
    ])
    translation = node("Translation", struct.pack("<HH", LANGUAGE, CODE_PAGE), 4, BINARY)
    return node("VS_VERSION_INFO", fixed, len(fixed), BINARY, children=[
        node("StringFileInfo", kind=TEXT, children=[table]),
        node("VarFileInfo", kind=TEXT, children=[translation]),
    ])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        product = json.load(f)
    with open(sys.argv[2], "wb") as f:
        f.write(version_block(product))


if __name__ == "__main__":
    main()
