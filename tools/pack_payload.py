#!/usr/bin/env python3
"""Packs the product folder into the payload archive that the installer carries.

    pack_payload.py FOLDER MANIFEST OUTPUT   # the times of the manifest
    pack_payload.py FOLDER OUTPUT            # the times of the files (a release's own folder)

OUTPUT is written only when what it would hold has changed: the names, kinds, entry times and
bytes of the tree, hashed, are kept in OUTPUT.digest, so a build may run the packer every time.

FOLDER holds the top folder (Velmora/), and nothing else, and everything under it. MANIFEST is a
tab-separated list of every folder and file of the payload, `name<TAB>YYYY-MM-DD HH:MM:SS`, names
relative to FOLDER with "/" (folders end in "/"). The time is the entry's MS-DOS local time; the
NTFS times of the central records are the same wall-clock time read as UTC, so the archive never
depends on the build machine's clock or time zone. Without a manifest, each entry's time is its
modification time as UTC wall-clock time, rounded down to the even second of MS-DOS times; a
time before 1980-01-01 00:00:00, the first MS-DOS time, is packed as that time (with a warning).

The archive is a plain single-disk ZIP: entries sorted by name (Unicode order, Latin letters
without regard to case, each folder before its contents), folders stored, files raw-deflated
at level 9, CRC-32 and sizes in the local headers, no local extra field, a 36-byte NTFS block
in each central record, GBK names with language-encoding bit 11 clear, no comment, no ZIP64.
The same inputs always give the same bytes.
"""

import datetime
import hashlib
import os
import re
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
# Names Windows takes for devices, alone or with an extension, in any case ("Naming Files,
# Paths, and Namespaces" lists COM0-COM9 and LPT0-LPT9 with the superscript digits, which it
# counts as digits; CreateFile opens the console by CONIN$ and CONOUT$).
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | {
    prefix + digit for prefix in ("COM", "LPT") for digit in "0123456789\u00b9\u00b2\u00b3"}
# The form of the short names Windows makes for long ones (NAME~N.EXT); a file that has it
# could meet the short name made for a neighbour, and its creation would open the neighbour.
SHORT_NAME = re.compile(r"[^.~]{1,6}~[0-9]{1,6}(\.[^.]{1,3})?", re.ASCII)
EIGHT_DOT_THREE = re.compile(r"[A-Za-z0-9_^$~!#%&'@`(){}-]{1,8}(\.[A-Za-z0-9_^$~!#%&'@`(){}-]{1,3})?")
# The first MS-DOS time; an earlier file time is packed as this.
DOS_EPOCH = datetime.datetime(1980, 1, 1)
# The files a warning names; the rest are counted.
NAMED_IN_WARNING = 5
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
    """Each entry's modification time as UTC wall-clock time, at the even second below; one
    before the first MS-DOS time is that time, and the warning names those entries."""
    times = {}
    early = []
    for name in names:
        seconds = int(os.stat(os.path.join(folder, name)).st_mtime)
        when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds - seconds % 2)
        if when < DOS_EPOCH:
            early.append(name)
            when = DOS_EPOCH
        if when.year > 2107:
            raise PackError(f"{name}: modified {when} (UTC), after the last MS-DOS time "
                            "(2107-12-31)")
        times[name] = when
    if early:
        early.sort(key=sort_key)
        shown = ", ".join(early[:NAMED_IN_WARNING])
        more = len(early) - NAMED_IN_WARNING
        print(f"pack_payload: warning: {len(early)} "
              f"{'entry was' if len(early) == 1 else 'entries were'} modified before "
              f"{DOS_EPOCH} (UTC), the first MS-DOS time, and {'is' if len(early) == 1 else 'are'} "
              f"packed with that time: {shown}{f' and {more} more' if more > 0 else ''}",
              file=sys.stderr)
    return times


def windows_refusal(part):
    """Why Windows would refuse or change the name `part` on its way to disk, or None."""
    bad = [c for c in part if c in NOT_IN_NAMES or ord(c) < 0x20]
    if bad:
        return f"{bad[0]!r} cannot stand in a Windows file name"
    if part.endswith((".", " ")):
        return ("Windows drops a name's trailing dots and spaces: it would be installed "
                f"as {part.rstrip('. ')!r}")
    # Windows takes the part before the first dot, without its trailing spaces, for the device.
    if part.split(".", 1)[0].rstrip(" ").upper() in DEVICE_NAMES:
        return (f"{part.split('.', 1)[0].rstrip(' ')} is a device name of Windows, alone or "
                "with an extension")
    return None


def check_tree(folder, names):
    """What the installer would refuse or spread beyond its folder is refused here already."""
    if not names:
        raise PackError(f"{folder}: nothing to pack, the folder is empty")
    for name in names:
        top = name.split("/", 1)[0]
        if top != TOP_FOLDER and top.lower() == TOP_FOLDER.lower():
            raise PackError(f"{top}/: the product folder is {TOP_FOLDER}/, in this case; rename "
                            f"{os.path.join(folder, top)} to {TOP_FOLDER}")
        if top != TOP_FOLDER or name == TOP_FOLDER:
            raise PackError(f"{name}: outside the top folder {TOP_FOLDER}/; only the product "
                            f"folder may stand at the top of {folder}")
    if not any(not name.endswith("/") for name in names):
        raise PackError(f"{folder}: no file to install under {TOP_FOLDER}/, only folders")
    seen = {}
    folders = {}
    for name in names:
        parent, _, part = name.rstrip("/").rpartition("/")
        why = windows_refusal(part)
        if why:
            raise PackError(f"{name}: {why}")
        folders.setdefault(parent, []).append(part)
        key = name.lower()
        if key in seen:
            raise PackError(f"{name}: the same Windows name as {seen[key]} (names differ in "
                            "case only)")
        seen[key] = name
    for parent, parts in folders.items():
        if all(EIGHT_DOT_THREE.fullmatch(p) for p in parts):
            continue
        for part in parts:
            if SHORT_NAME.fullmatch(part) and len(part.split(".")[0]) <= 8:
                raise PackError(f"{parent}/{part}: has the form of a short name that Windows "
                                f"makes for a long name beside it (NAME~N.EXT); the two could "
                                "meet, and one would overwrite the other")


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


def content_digest(folder, names, times):
    """What the archive is made of: the packer itself, then each entry's name, time and bytes
    (each file's size checked against the archive's fields before it is read)."""
    digest = hashlib.sha256()
    with open(__file__, "rb") as f:
        digest.update(f.read())
    for name in names:
        digest.update(f"{name}\t{times[name]}\n".encode("utf-8", "surrogateescape"))
        if not name.endswith("/"):
            length = os.path.getsize(os.path.join(folder, name))
            if length > FIELD_LIMIT:
                raise PackError(f"{name}: {length} bytes is over the 32-bit size limit of the "
                                "archive")
            with open(os.path.join(folder, name), "rb") as f:
                digest.update(hashlib.file_digest(f, "sha256").digest())
    return digest.hexdigest()


def pack(folder, manifest, output):
    names = walk(folder)
    # The tree's own refusals come first, in both modes, so that the error names the file.
    check_tree(folder, names)
    if manifest is None:
        times = file_times(folder, names)
    else:
        times = read_manifest(manifest)
        unlisted = sorted(set(names) - set(times))
        if unlisted:
            raise PackError(f"{unlisted[0]}: in {folder} but not in {manifest}")
        missing = sorted(set(times) - set(names))
        if missing:
            raise PackError(f"{missing[0]}: in {manifest} but not in {folder}")
    names.sort(key=sort_key)
    if len(names) > 0xFFFF:
        raise PackError(f"{names[0xFFFF]}: more than 65535 entries need ZIP64 records")
    raw = {name: encode_name(name) for name in names}

    # Nothing is written when the archive already holds exactly this tree: a build runs the
    # packer every time, since a file's bytes may change while its time stays or goes back.
    digest_path = output + ".digest"
    digest = content_digest(folder, names, times)
    if os.path.exists(output) and os.path.exists(digest_path):
        with open(digest_path, encoding="ascii") as f:
            if f.read().strip() == digest:
                return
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
        # The old digest goes first: a run stopped in between finds none and packs again.
        if os.path.exists(digest_path):
            os.remove(digest_path)
        os.replace(partial, output)
        with open(digest_path + ".partial", "w", encoding="ascii") as f:
            f.write(digest + "\n")
        os.replace(digest_path + ".partial", digest_path)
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
        # A name that is no text in the file system's encoding is shown by its escaped bytes.
        sys.stderr.reconfigure(errors="backslashreplace")
        print(f"pack_payload: error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
