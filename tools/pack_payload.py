#!/usr/bin/env python3
"""Packs the product folder into the payload archive that the installer carries.

    pack_payload.py FOLDER MANIFEST OUTPUT   # the times of the manifest
    pack_payload.py FOLDER OUTPUT            # the times of the files (a release's own folder)

FOLDER holds the top folder (Velmora/), and nothing else, and everything under it. MANIFEST is a
tab-separated list of every folder and file of the payload, `name<TAB>YYYY-MM-DD HH:MM:SS`, names
relative to FOLDER with "/" (folders end in "/"). The time is the entry's MS-DOS local time; the
NTFS times of the central records are the same wall-clock time read as UTC, so the archive never
depends on the build machine's clock or time zone. Without a manifest, each entry's time is its
modification time as UTC wall-clock time, rounded down to the even second of MS-DOS times.

The archive is a plain single-disk ZIP: entries sorted by name (Unicode order, Latin letters
without regard to case, each folder before its contents), folders stored, files raw-deflated
at level 9, CRC-32 and sizes in the local headers, no local extra field, a 36-byte NTFS block
in each central record, GBK names with language-encoding bit 11 clear, no comment, no ZIP64.
The same inputs always give the same bytes.
"""

import datetime
import os
import struct
import sys
import zlib

# The installer carries the archive as a byte array whose count is a signed 32-bit number.
ARCHIVE_LIMIT = 2**31
# Everything is unpacked into this folder; the one at the top becomes the installation folder.
EXTRACTION_ROOT = "C:\\"
TOP_FOLDER = "Velmora"
# The extraction refuses an entry whose full path takes this many bytes or more
# (kPathLimit of app/extract/path_rules.h).
PATH_LIMIT = 260
# No Windows file name holds these (nor a control character).
NOT_IN_NAMES = set('\\:*?"<>|')
# Sizes and offsets of a ZIP without ZIP64 records are 32-bit.
FIELD_LIMIT = 2**32 - 1

VERSION_MADE_BY = 0x003F  # host 0 (MS-DOS, FAT attributes), format version 6.3
VERSION_FOLDER = 10
VERSION_FILE = 20
METHOD_STORED = 0
METHOD_DEFLATE = 8
ATTRIBUTE_FOLDER = 0x10
ATTRIBUTE_FILE = 0x20
DEFLATE_LEVEL = 9
CHUNK = 1 << 20

LOCAL = struct.Struct("<IHHHHHIIIHH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
END = struct.Struct("<IHHHHIIH")
NTFS_EXTRA = struct.Struct("<HHIHHQQQ")  # ID 0x000A, size 32, reserved, tag 1, size 24, 3 times
FILETIME_EPOCH = datetime.datetime(1601, 1, 1)


class PackError(Exception):
    pass


def sort_key(name):
    # Component by component, so that a folder precedes everything inside it.
    parts = name.rstrip("/").split("/")
    return [
        "".join(c.lower() if c.isascii() else c for c in part) for part in parts
    ]


def read_manifest(path):
    times = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 2:
                raise PackError(f"{path}:{number}: expected NAME<TAB>TIME")
            name, text = fields
            try:
                when = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
            except ValueError:
                raise PackError(f"{path}:{number}: {text!r} is not YYYY-MM-DD HH:MM:SS")
            if not 1980 <= when.year <= 2107 or when.second % 2:
                raise PackError(f"{path}:{number}: {name}: {text} has no MS-DOS time "
                                "(years 1980-2107, even seconds)")
            if name in times:
                raise PackError(f"{path}:{number}: {name} is listed twice")
            times[name] = when
    return times


def walk(folder):
    names = []
    for root, dirs, files in os.walk(folder, onerror=raise_error):
        rel = os.path.relpath(root, folder)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        names.extend(prefix + d + "/" for d in dirs)
        names.extend(prefix + f for f in files)
    return names


def raise_error(error):
    raise error


def file_times(folder, names):
    """Each entry's modification time as UTC wall-clock time, at the even second below."""
    times = {}
    for name in names:
        seconds = int(os.stat(os.path.join(folder, name)).st_mtime)
        when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds - seconds % 2)
        if not 1980 <= when.year <= 2107:
            raise PackError(f"{name}: modified {when} (UTC), outside the MS-DOS times "
                            "(years 1980-2107)")
        times[name] = when
    return times


def check_tree(folder, names):
    """What the installer would refuse or spread beyond its folder is refused here already."""
    if not names:
        raise PackError(f"{folder}: nothing to pack, the folder is empty")
    for name in names:
        if name.split("/", 1)[0] != TOP_FOLDER or name == TOP_FOLDER:
            raise PackError(f"{name}: outside the top folder {TOP_FOLDER}/; only the product "
                            f"folder may stand at the top of {folder}")
    if not any(not name.endswith("/") for name in names):
        raise PackError(f"{folder}: no file to install under {TOP_FOLDER}/, only folders")
    seen = {}
    for name in names:
        bad = [c for c in name.rstrip("/") if c in NOT_IN_NAMES or ord(c) < 0x20]
        if bad:
            raise PackError(f"{name}: {bad[0]!r} cannot stand in a Windows file name")
        key = name.lower()
        if key in seen:
            raise PackError(f"{name}: the same Windows name as {seen[key]} (names differ in "
                            "case only)")
        seen[key] = name


def dos_time(when):
    date = (when.year - 1980) << 9 | when.month << 5 | when.day
    time = when.hour << 11 | when.minute << 5 | when.second // 2
    return time, date


def filetime(when):
    delta = when - FILETIME_EPOCH
    return (delta.days * 86400 + delta.seconds) * 10**7


def encode_name(name):
    try:
        raw = name.encode("gbk")
    except UnicodeEncodeError as e:
        raise PackError(f"{name}: the name cannot be written in GBK "
                        f"({name[e.start:e.end]!r} has no GBK code)")
    installed = len(EXTRACTION_ROOT) + len(raw)
    if installed >= PATH_LIMIT:
        raise PackError(f"{name}: installed under {EXTRACTION_ROOT} its path would take "
                        f"{installed} bytes of GBK; the path limit is {PATH_LIMIT - 1}")
    return raw


def write_entry(out, path, name, raw_name, when):
    """Writes one local entry at the current position; returns its central-record fields."""
    offset = out.tell()
    folder = name.endswith("/")
    time, date = dos_time(when)
    crc = size = stored = 0
    version = VERSION_FOLDER if folder else VERSION_FILE
    method = METHOD_STORED if folder else METHOD_DEFLATE
    # CRC-32 and sizes are patched in once the data is written.
    out.write(LOCAL.pack(0x04034B50, version, 0, method, time, date, 0, 0, 0, len(raw_name), 0))
    out.write(raw_name)
    if not folder:
        length = os.path.getsize(path)
        if length > FIELD_LIMIT:
            raise PackError(f"{name}: {length} bytes is over the 32-bit size limit of the archive")
        deflater = zlib.compressobj(DEFLATE_LEVEL, zlib.DEFLATED, -15)
        with open(path, "rb") as f:
            while chunk := f.read(CHUNK):
                crc = zlib.crc32(chunk, crc)
                size += len(chunk)
                data = deflater.compress(chunk)
                stored += len(data)
                out.write(data)
            data = deflater.flush()
            stored += len(data)
            out.write(data)
        if stored > FIELD_LIMIT:
            raise PackError(f"{name}: {stored} stored bytes is over the 32-bit size limit "
                            "of the archive")
        end = out.tell()
        out.seek(offset + 14)
        out.write(struct.pack("<III", crc, stored, size))
        out.seek(end)
    if out.tell() >= ARCHIVE_LIMIT:
        raise PackError(f"{name}: the payload archive reaches {out.tell()} bytes with this "
                        f"entry; it must stay below {ARCHIVE_LIMIT} bytes (2 GiB)")
    return dict(version=version, method=method, time=time, date=date, crc=crc, stored=stored, size=size,
                raw_name=raw_name, offset=offset, when=when,
                attributes=ATTRIBUTE_FOLDER if folder else ATTRIBUTE_FILE)


def central_record(e):
    ft = filetime(e["when"])
    extra = NTFS_EXTRA.pack(0x000A, 32, 0, 0x0001, 24, ft, ft, ft)
    return CENTRAL.pack(0x02014B50, VERSION_MADE_BY, e["version"], 0, e["method"], e["time"],
                        e["date"], e["crc"], e["stored"], e["size"], len(e["raw_name"]),
                        len(extra), 0, 0, 0, e["attributes"], e["offset"]) + e["raw_name"] + extra


def pack(folder, manifest, output):
    names = walk(folder)
    if manifest is None:
        check_tree(folder, names)
        times = file_times(folder, names)
    else:
        times = read_manifest(manifest)
        unlisted = sorted(set(names) - set(times))
        if unlisted:
            raise PackError(f"{unlisted[0]}: in {folder} but not in {manifest}")
        missing = sorted(set(times) - set(names))
        if missing:
            raise PackError(f"{missing[0]}: in {manifest} but not in {folder}")
        check_tree(folder, names)
    names.sort(key=sort_key)
    if len(names) > 0xFFFF:
        raise PackError(f"{names[0xFFFF]}: more than 65535 entries need ZIP64 records")
    raw = {name: encode_name(name) for name in names}

    partial = output + ".partial"
    try:
        with open(partial, "wb") as out:
            entries = [write_entry(out, os.path.join(folder, n), n, raw[n], times[n]) for n in names]
            start = out.tell()
            for e in entries:
                out.write(central_record(e))
            size = out.tell() - start
            out.write(END.pack(0x06054B50, 0, 0, len(entries), len(entries), size, start, 0))
            if out.tell() >= ARCHIVE_LIMIT:
                raise PackError(f"{names[-1]}: the payload archive would be {out.tell()} bytes "
                                f"with its central directory; it must stay below "
                                f"{ARCHIVE_LIMIT} bytes (2 GiB)")
        os.replace(partial, output)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        pack(argv[1], argv[2] if len(argv) == 4 else None, argv[-1])
    except (PackError, OSError) as e:
        print(f"pack_payload: error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
