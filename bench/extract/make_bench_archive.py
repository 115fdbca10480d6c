#!/usr/bin/env python3
"""Writes the extraction benchmark's archive: real files of this machine (MinGW's libraries and
Debian's documentation, sorted, half of the total size from each, none smaller than a minimum
size) deflated under one top folder with a subfolder, folders listed before their files, fixed
entry times. The default minimum gives files of the payload's kind (some 100 KiB and more); a
minimum of 0 gives thousands of small documents.

    make_bench_archive.py OUT.zip [MEGABYTES [MIN-KIB]]
"""
import os
import sys
import zipfile

SOURCES = ["/usr/i686-w64-mingw32/lib", "/usr/share/doc"]
TOP = "Velmora/"
SUB = "Velmora/lib/"
TIME = (2015, 11, 28, 9, 24, 14)


def files(limit, smallest):
    for root in SOURCES:
        yield from files_of(root, limit // len(SOURCES), smallest)


def files_of(root, limit, smallest):
    total = 0
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            size = os.path.getsize(path)
            if size < smallest:
                continue
            if total + size > limit:
                return
            total += size
            yield root, path


def entry(name, folder):
    info = zipfile.ZipInfo(name, TIME)
    info.create_system = 0
    info.external_attr = 0x10 if folder else 0x20
    info.compress_type = zipfile.ZIP_STORED if folder else zipfile.ZIP_DEFLATED
    return info


def main():
    out = sys.argv[1]
    limit = int(sys.argv[2] if len(sys.argv) > 2 else 48) * 1024 * 1024
    smallest = int(sys.argv[3] if len(sys.argv) > 3 else 100) * 1024
    chosen = list(files(limit, smallest))
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(entry(TOP, True), b"")
        subfolder_written = False
        for n, (root, path) in enumerate(chosen):
            # The libraries go into the subfolder, the documents into the top folder.
            under = SUB if root == SOURCES[0] else TOP
            if under == SUB and not subfolder_written:
                z.writestr(entry(SUB, True), b"")
                subfolder_written = True
            with open(path, "rb") as f:
                z.writestr(entry(f"{under}{n:04d}-{os.path.basename(path)}", False), f.read(),
                           compresslevel=6)
    print(f"{out}: {len(chosen)} files")


if __name__ == "__main__":
    main()
