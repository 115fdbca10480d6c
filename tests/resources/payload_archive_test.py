#!/usr/bin/env python3
"""The payload archive: as the installer carries it, record by record, as a ZIP reader sees it,
its entries' kinds, names and order, and the packer's refusals."""

import argparse
import datetime
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib

ARGS = None

# Archive order: the kind of each entry.
KINDS = ["folder", "doc", "png", "exe", "dll", "exe", "dll", "dll", "dll", "text", "dll", "doc",
         "dll", "dll", "folder", "text", "text", "text", "text", "text", "text", "exe"]
LONG_TEXT = 20  # the collection of algorithms (entry 21)

LOCAL = struct.Struct("<IHHHHHIIIHH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
END = struct.Struct("<IHHHHIIH")
NTFS = struct.Struct("<HHIHHQQQ")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def manifest():
    entries = []
    with open(ARGS.manifest, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                name, when = line.split("\t")
                entries.append((name, datetime.datetime.strptime(when, "%Y-%m-%d %H:%M:%S")))
    return entries


def dos(when):
    return (when.hour << 11 | when.minute << 5 | when.second // 2,
            (when.year - 1980) << 9 | when.month << 5 | when.day)


def filetime(when):
    # The DOS wall-clock time read as UTC.
    return int((when - datetime.datetime(1601, 1, 1)).total_seconds()) * 10**7


RT_RCDATA = 10
PAYLOAD_RESOURCE = 1  # resources/resource_ids.h


def rcdata(image, number):
    """The bytes of RCDATA resource `number` (its first language), its RVA, and the flags of the
    section that holds them, read from the PE resource directory."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0"
    sections, optional = struct.unpack_from("<H12xH", image, pe + 6)
    rsrc_rva = struct.unpack_from("<I", image, pe + 24 + 112)[0]  # data directory 2
    table = pe + 24 + optional
    headers = [struct.unpack_from("<8sIIII12xI", image, table + 40 * i) for i in range(sections)]

    def place(rva):
        for name, vsize, vaddr, raw, ptr, flags in headers:
            if vaddr <= rva < vaddr + min(vsize, raw):
                return ptr + rva - vaddr, flags
        raise AssertionError(f"RVA {rva:#x} lies in no section")

    base, _ = place(rsrc_rva)

    def child(directory, wanted):
        named, numbered = struct.unpack_from("<12xHH", image, base + directory)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if wanted is None or key == wanted:
                return target
        raise AssertionError(f"no resource entry {wanted}")

    types = child(0, RT_RCDATA) & 0x7FFFFFFF
    names = child(types, number) & 0x7FFFFFFF
    entry = child(names, None)
    rva, size = struct.unpack_from("<II", image, base + entry)
    at, flags = place(rva)
    return image[at:at + size], rva, flags


def parse(archive):
    """The raw records: local entries from offset 0, the central directory, the end record."""
    end = END.unpack_from(archive, len(archive) - END.size)
    locals_, centrals = [], []
    at = 0
    while at < end[6]:
        header = LOCAL.unpack_from(archive, at)
        name = archive[at + LOCAL.size:at + LOCAL.size + header[9]]
        data_at = at + LOCAL.size + header[9] + header[10]
        locals_.append(dict(offset=at, header=header, name=name,
                            data=archive[data_at:data_at + header[7]]))
        at = data_at + header[7]
    at = end[6]
    while at < end[6] + end[5]:
        record = CENTRAL.unpack_from(archive, at)
        name_at = at + CENTRAL.size
        name = archive[name_at:name_at + record[10]]
        extra = archive[name_at + record[10]:name_at + record[10] + record[11]]
        centrals.append(dict(record=record, name=name, extra=extra))
        at = name_at + record[10] + record[11] + record[12]
    return locals_, centrals, end, at


def kind_of(name, data):
    if name.endswith("/"):
        return "folder"
    if data.startswith(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"):
        return "doc"
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "png"
    if data.startswith(b"MZ"):
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        characteristics = struct.unpack_from("<H", data, pe + 22)[0]
        return "dll" if characteristics & 0x2000 else "exe"
    return "text"


class CarriedArchive(unittest.TestCase):
    def test_installer_carries_the_packed_archive_as_read_only_byte_array(self):
        archive = read(ARGS.archive)
        image = read(ARGS.installer)
        record, rva, flags = rcdata(image, PAYLOAD_RESOURCE)
        self.assertEqual(record, struct.pack("<ii", 1, len(archive)) + archive)
        self.assertEqual(rva % 4, 0, "the head is aligned")
        self.assertTrue(flags & 0x40000000 and not flags & 0x80000000, "in a read-only section")
        self.assertEqual(image.count(archive[:4096]), 1, "one copy")

    def test_packing_again_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as tmp:
            again = os.path.join(tmp, "again.zip")
            subprocess.run([sys.executable, ARGS.packer, os.path.dirname(ARGS.folder), ARGS.manifest,
                            again], check=True)
            self.assertEqual(read(again), read(ARGS.archive))


class RawRecords(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.archive = read(ARGS.archive)
        cls.locals, cls.centrals, cls.end, cls.cd_end = parse(cls.archive)
        cls.manifest = manifest()
        cls.stage = os.path.dirname(ARGS.folder)

    def test_end_record(self):
        sig, disk, cd_disk, here, total, size, offset, comment = self.end
        self.assertEqual(sig, 0x06054B50)
        self.assertEqual((disk, cd_disk, comment), (0, 0, 0))
        self.assertEqual((here, total), (22, 22))
        self.assertEqual(offset, self.locals[-1]["offset"] + LOCAL.size + len(self.locals[-1]["name"])
                         + len(self.locals[-1]["data"]), "the central directory follows the last entry")
        self.assertEqual(offset + size, len(self.archive) - END.size)
        self.assertEqual(self.cd_end, len(self.archive) - END.size)
        self.assertEqual(self.archive.count(b"PK\x06\x06"), 0, "no ZIP64 end record")
        self.assertEqual(self.archive.count(b"PK\x06\x07"), 0, "no ZIP64 locator")

    def test_local_entries(self):
        self.assertEqual(len(self.locals), 22)
        self.assertEqual(self.locals[0]["offset"], 0)
        for entry, (name, when) in zip(self.locals, self.manifest):
            with self.subTest(name=name):
                (sig, needed, flags, method, time, date, crc, stored, size, name_len,
                 extra_len) = entry["header"]
                self.assertEqual(sig, 0x04034B50)
                self.assertEqual(entry["name"], name.encode("gbk"))
                self.assertEqual((flags, extra_len), (0, 0))
                self.assertEqual((time, date), dos(when))
                if name.endswith("/"):
                    self.assertEqual((needed, method, crc, stored, size), (10, 0, 0, 0, 0))
                    continue
                self.assertEqual((needed, method), (20, 8))
                content = read(os.path.join(self.stage, name))
                self.assertEqual(size, len(content))
                self.assertEqual(crc, zlib.crc32(content))
                self.assertEqual(stored, len(entry["data"]))
                self.assertEqual(zlib.decompress(entry["data"], -15), content)

    def test_central_records(self):
        self.assertEqual(len(self.centrals), 22)
        for local, central, (name, when) in zip(self.locals, self.centrals, self.manifest):
            with self.subTest(name=name):
                (sig, made_by, needed, flags, method, time, date, crc, stored, size, name_len,
                 extra_len, comment_len, disk, internal, external, offset) = central["record"]
                self.assertEqual(sig, 0x02014B50)
                self.assertEqual(made_by, 0x003F)
                self.assertEqual((needed, flags, method, time, date, crc, stored, size),
                                 local["header"][1:9])
                self.assertEqual(central["name"], local["name"])
                self.assertEqual((extra_len, comment_len, disk, internal), (36, 0, 0, 0))
                self.assertEqual(external, 0x10 if name.endswith("/") else 0x20)
                self.assertEqual(offset, local["offset"])
                ft = filetime(when)
                self.assertEqual(NTFS.unpack(central["extra"]), (0x000A, 32, 0, 1, 24, ft, ft, ft))


class AsZipReaderSeesIt(unittest.TestCase):
    def test_entries_and_crcs(self):
        with zipfile.ZipFile(ARGS.archive) as z:
            self.assertEqual(z.comment, b"")
            infos = z.infolist()
            self.assertEqual(len(infos), 22)
            self.assertIsNone(z.testzip())
            stage = os.path.dirname(ARGS.folder)
            for info in infos:
                self.assertEqual(info.flag_bits & 0x800, 0, "bit 11 clear: the names are not UTF-8")
                # zipfile decodes names without bit 11 as code page 437; undo that to get the bytes.
                name = info.filename.encode("cp437").decode("gbk")
                if not name.endswith("/"):
                    self.assertEqual(z.read(info), read(os.path.join(stage, name)), name)

    def test_names_are_gbk_under_the_top_folder(self):
        with zipfile.ZipFile(ARGS.archive) as z:
            raw = [info.filename.encode("cp437") for info in z.infolist()]
        self.assertEqual(raw[0], b"Velmora/")
        self.assertTrue(all(r.startswith(b"Velmora/") for r in raw))
        folders = [r for r in raw if r.endswith(b"/")]
        self.assertEqual(folders, [b"Velmora/", "Velmora/示例/".encode("gbk")])
        self.assertEqual(len(folders[1]) - len(b"Velmora//"), 4, "two Chinese characters")
        self.assertTrue(all("\\" not in r.decode("gbk") for r in raw), "parts are split by /")


class Entries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(ARGS.archive) as z:
            cls.entries = [(i.filename.encode("cp437").decode("gbk"), z.read(i)) for i in z.infolist()]

    def test_kinds_in_archive_order(self):
        self.assertEqual([kind_of(n, d) for n, d in self.entries], KINDS)

    def test_order_is_by_name_latin_letters_without_case_folders_first(self):
        def key(name):
            return [part.lower() if part.isascii() else part for part in name.rstrip("/").split("/")]
        names = [n for n, _ in self.entries]
        self.assertEqual(names, sorted(names, key=key))
        self.assertEqual(names, [n for n, _ in manifest()])
        self.assertGreater(names[-1].split("/")[1], "示例", "the last program sorts after the subfolder")

    def test_documents_are_word_documents(self):
        for name, data in self.entries:
            if kind_of(name, data) == "doc":
                self.assertIn("WordDocument".encode("utf-16-le"), data, name)

    def test_picture_is_1300_square(self):
        png = [d for n, d in self.entries if kind_of(n, d) == "png"]
        self.assertEqual(len(png), 1)
        self.assertEqual(png[0][12:16], b"IHDR")
        self.assertEqual(struct.unpack(">II", png[0][16:24]), (1300, 1300))

    def test_programs_are_32_bit_gui(self):
        for name, data in self.entries:
            if kind_of(name, data) in ("exe", "dll"):
                pe = struct.unpack_from("<I", data, 0x3C)[0]
                self.assertEqual(struct.unpack_from("<H", data, pe + 4)[0], 0x14C, name)
                if kind_of(name, data) == "exe":
                    self.assertEqual(struct.unpack_from("<H", data, pe + 24 + 68)[0], 2, name)

    def test_texts_are_the_committed_gbk_sources_with_crlf(self):
        texts = [(n, d) for n, d in self.entries if kind_of(n, d) == "text"]
        self.assertEqual(len(texts), 7)
        for name, data in texts:
            with self.subTest(name=name):
                self.assertEqual(data, read(os.path.join(ARGS.data, name.split("/", 1)[1])))
                text = data.decode("gbk")
                self.assertTrue(any(ord(c) > 0x7F for c in text), "Chinese text")
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
                self.assertRegex(text, r"\bint (WINAPI WinMain|main)\(", "a program")
        long_text = self.entries[LONG_TEXT][1]
        self.assertEqual(kind_of(*self.entries[LONG_TEXT]), "text")
        self.assertGreater(len(long_text), 16000)
        self.assertTrue(all(len(d) < 4096 for n, d in texts if d is not long_text))


def make_tree(folder, files, sparse=None, mtimes=()):
    """`files`: name -> bytes (names ending in "/" are folders); `sparse`: a name and its size;
    `mtimes`: (name, seconds since 1970) pairs."""
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(path if name.endswith("/") else os.path.dirname(path), exist_ok=True)
        if not name.endswith("/"):
            with open(path, "wb") as f:
                f.write(content)
    if sparse:
        with open(os.path.join(folder, sparse[0]), "wb") as f:
            f.truncate(sparse[1])
    for name, seconds in mtimes:
        os.utime(os.path.join(folder, name), (seconds, seconds))


def packer_command(arguments, limit=None):
    if limit is None:
        return [sys.executable, ARGS.packer] + arguments
    # The 2 GiB limit, lowered so that the case needs no 2 GiB of real data.
    return [sys.executable, "-c",
            "import sys; sys.path.insert(0, sys.argv[1]); import pack_payload as p; "
            f"p.ARCHIVE_LIMIT = {limit}; sys.exit(p.main(sys.argv[1:]))",
            os.path.dirname(ARGS.packer)] + arguments


T = "2015-07-30 09:58:18"
V = "Velmora/"
GBK_NAME = "长" * 60  # 120 bytes of GBK, 180 of UTF-8 (a Linux name holds 255)


def long_path(total):
    """A file under Velmora/ whose path under C:\\ takes `total` bytes of GBK: folders of 60
    Chinese characters (120 bytes of GBK, 180 of UTF-8: a Linux name holds 255), then the rest."""
    rest = total - len("C:\\") - len(V)
    parts = []
    while rest > 122:
        parts.append(GBK_NAME)
        rest -= len(GBK_NAME.encode("gbk")) + 1
    name = V + "/".join(parts + ["名" * (rest // 2) + "x" * (rest % 2)])
    assert len(("C:\\" + name).encode("gbk")) == total
    return name


class PackerRefuses(unittest.TestCase):
    """Each tree the packer refuses, in both modes (the manifest's times, and the files' own
    times of a release's folder), with the error naming the file; then the refusals of one
    mode."""

    def run_packer(self, files, listed, limit=None, sparse=None, mtimes=()):
        tmp = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", tmp])
        folder = os.path.join(tmp, "in")
        make_tree(folder, files, sparse, mtimes)
        arguments = [folder]
        expected_left = ["in"]
        if listed is not None:
            man = os.path.join(tmp, "manifest.tsv")
            with open(man, "w", encoding="utf-8") as f:
                f.writelines(f"{n}\t{t}\n" for n, t in listed)
            arguments.append(man)
            expected_left.append("manifest.tsv")
        arguments.append(os.path.join(tmp, "out.zip"))
        result = subprocess.run(packer_command(arguments, limit), capture_output=True, text=True)
        return result, sorted(os.listdir(tmp)), expected_left

    def check_refused(self, result, left, expected_left, name, message):
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(name, result.stderr)
        self.assertIn(message, result.stderr)
        self.assertEqual(left, expected_left, "no output left behind")

    # What the tree holds, options, the name and the words of the error.
    TREES = [
        ("name not in GBK", {V + "ก.txt": b"x"}, {}, V + "ก.txt", "GBK"),
        ("file over 32 bits", {V + "a.txt": b"a"}, {"sparse": (V + "big.bin", 2**32)},
         V + "big.bin", "32-bit"),
        ("archive of 2 GiB", {V + "a.txt": b"a" * 100, V + "b.txt": b"b" * 100}, {"limit": 100},
         V + "b.txt", "2 GiB"),
        ("path over the limit", {long_path(282): b"x"}, {}, long_path(282), "path limit"),
        ("path one byte over the longest", {long_path(260): b"x"}, {}, long_path(260),
         "path limit"),
        ("names differing in case only", {V + "A.txt": b"x", V + "a.txt": b"y"}, {}, ".txt",
         "case"),
        ("something beside the product folder", {V + "a.txt": b"x", "readme.txt": b"y"}, {},
         "readme.txt", "top"),
        ("the product folder in another case", {"velmora/a.txt": b"x"}, {}, "velmora/",
         "rename"),
        ("no folder at all", {}, {}, "in", "empty"),
        ("folders but no file", {V + "a/b/": b""}, {}, "in", "only folders"),
    ]
    # Names Windows would refuse or change on the way to disk, and the words of the error.
    WINDOWS_NAMES = [
        ("a?.txt", "Windows file name"), ("a*b", "Windows file name"), ("a<b", "Windows file name"),
        ("a|b", "Windows file name"), ('a"b', "Windows file name"), ("a\\b", "Windows file name"),
        ("tab\there", "Windows file name"), ("bell\x07", "Windows file name"),
        ("name.", "trailing dots"), ("name ", "trailing dots"), ("name. .", "trailing dots"),
        ("folder./a.txt", "trailing dots"), ("folder /a.txt", "trailing dots"),
        ("CON", "device name"), ("con.txt", "device name"), ("Prn.log", "device name"),
        ("aux", "device name"), ("NUL.tar.gz", "device name"), ("nul .txt", "device name"),
        ("COM1", "device name"), ("com9.txt", "device name"), ("Com0.log", "device name"),
        ("LPT1", "device name"), ("lpt9.doc", "device name"), ("COM\u00b9", "device name"),
        ("LPT\u00b3.txt", "device name"), ("conin$", "device name"), ("CONOUT$.x", "device name"),
        ("con/a.txt", "device name"), ("sub/LPT2/a.txt", "device name"),
        ("LONGNA~1.TXT", "short name"),
    ]
    # Each refusal of one mode: the folder, the manifest (None: the files' own times), options.
    ONE_MODE = [
        ("file not in the manifest", {V: b"", V + "a.txt": b"a"}, [(V, T)], {}, V + "a.txt",
         "not in"),
        ("listed file missing", {V + "a.txt": b"a"}, [(V, T), (V + "a.txt", T), (V + "gone.txt", T)],
         {}, V + "gone.txt", "not in"),
        ("time without MS-DOS form", {V + "a.txt": b"a"},
         [(V, "2015-07-30 09:58:17"), (V + "a.txt", T)], {}, V, "MS-DOS"),
        ("file time after 2107", {V + "late.txt": b"x"}, None,
         {"mtimes": [(V + "late.txt", 4354819200)]}, V + "late.txt", "2107"),
    ]

    def trees(self):
        yield from self.TREES
        for name, words in self.WINDOWS_NAMES:
            files = {V + name: b"x"}
            if "~" in name:  # a long name beside it gets a short name of that form
                files[V + "longname_file.txt"] = b"y"
            yield (f"Windows name {name!r}", files, {}, V + name.split("/")[0], words)

    def test_trees_refused_in_both_modes(self):
        for what, files, options, name, message in self.trees():
            packed = list(files) + ([options["sparse"][0]] if "sparse" in options else [])
            names = sorted({p for f in packed for p in parents(f)})
            for listed in (None, [(n, T) for n in names]):
                mode = "file times" if listed is None else "manifest"
                with self.subTest(what, mode=mode):
                    self.check_refused(*self.run_packer(files, listed, **options), name, message)

    def test_refusals_of_one_mode(self):
        for what, files, listed, options, name, message in self.ONE_MODE:
            with self.subTest(what):
                self.check_refused(*self.run_packer(files, listed, **options), name, message)


def parents(name):
    """`name` and each folder above it, as the packer walks them ("a/", "a/b/", "a/b/c")."""
    parts = name.rstrip("/").split("/")
    return [("/".join(parts[:i]) + "/") for i in range(1, len(parts))] + [name]


class PackerAccepts(unittest.TestCase):
    """What the packer takes: names Windows holds as they are, times before 1980 as the first
    MS-DOS time with one warning, the times of the files as UTC whatever the zone, and an output
    that follows the folder's content and is not written when nothing changed."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", self.tmp])
        self.folder = os.path.join(self.tmp, "in")
        self.out = os.path.join(self.tmp, "out.zip")

    def pack(self):
        return subprocess.run(packer_command([self.folder, self.out]), capture_output=True,
                              text=True)

    def entries(self):
        with zipfile.ZipFile(self.out) as z:
            return {i.filename.encode("cp437").decode("gbk"): i for i in z.infolist()}

    def test_names_windows_holds(self):
        # A name of the short names' form is taken among 8.3 names only, which get none.
        names = ["CONSOLE.txt", "COM10", "LPT", "nul_", "a.con", ".hidden", " leading", "a..b",
                 "short/PROGRA~1.TXT", "short/A.TXT", long_path(258), long_path(259)]
        make_tree(self.folder, {V + n if not n.startswith(V) else n: b"x" for n in names})
        result = self.pack()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(self.entries()), sorted(
            {p for n in names for p in parents(n if n.startswith(V) else V + n)}))

    def test_times_before_1980_packed_as_its_first_moment_with_one_warning(self):
        for count, shown, more in ((1, 1, ""), (7, 5, " and 2 more")):
            with self.subTest(count=count):
                old = [f"{V}old{i}.txt" for i in range(count)]
                make_tree(self.folder, {n: b"x" for n in old + [V + "new.txt"]},
                          mtimes=[(n, 86400 * 365 * 5) for n in old])
                result = self.pack()
                self.assertEqual(result.returncode, 0, result.stderr)
                warnings = [line for line in result.stderr.splitlines() if "warning" in line]
                self.assertEqual(len(warnings), 1, result.stderr)
                self.assertIn(f"{count} entr", warnings[0])
                self.assertEqual(sum(n in warnings[0] for n in old), shown)
                self.assertTrue(warnings[0].endswith(old[shown - 1] + more), warnings[0])
                self.assertNotIn("new.txt", warnings[0])
                entries = self.entries()
                for n in old:
                    self.assertEqual(entries[n].date_time, (1980, 1, 1, 0, 0, 0), n)
                self.assertEqual(entries[V + "new.txt"].date_time[0] >= 2020, True)
                subprocess.run(["rm", "-rf", self.folder, self.out, self.out + ".digest"])

    def test_file_times_are_utc_whatever_the_zone(self):
        # Run once more under a zone far from UTC (ctest's payload_archive_test.shanghai): local
        # time there is eight hours ahead, and a packer reading it would show it.
        if os.environ.get("TZ"):
            self.assertNotEqual(time.localtime(1582979697).tm_hour, 12, "the zone is in force")
        make_tree(self.folder, {V + "a.txt": b"x"}, mtimes=[(V + "a.txt", 1582979697)])
        self.assertEqual(self.pack().returncode, 0)
        info = self.entries()[V + "a.txt"]
        self.assertEqual(info.date_time, (2020, 2, 29, 12, 34, 56))  # 12:34:57 UTC, even second
        ntfs = NTFS.unpack(info.extra)
        self.assertEqual(ntfs[5], filetime(datetime.datetime(2020, 2, 29, 12, 34, 56)))

    def test_output_follows_the_content_and_is_not_written_unchanged(self):
        make_tree(self.folder, {V + "a.txt": b"first", V + "b/c.txt": b"c"},
                  mtimes=[(V + "a.txt", 1582979697)])
        self.assertEqual(self.pack().returncode, 0)
        first = read(self.out)

        def stamp():
            st = os.stat(self.out)
            return st.st_ino, st.st_mtime_ns

        before = stamp()
        self.assertEqual(self.pack().returncode, 0)
        self.assertEqual(stamp(), before, "nothing changed: nothing written")
        # Each change packs again: bytes with the time kept, a time going back, a name.
        changes = [
            ("bytes, same size and time", lambda: make_tree(
                self.folder, {V + "a.txt": b"FIRST"}, mtimes=[(V + "a.txt", 1582979697)])),
            ("time going back", lambda: os.utime(os.path.join(self.folder, V + "a.txt"),
                                                 (1500000000, 1500000000))),
            ("name", lambda: os.rename(os.path.join(self.folder, V + "b/c.txt"),
                                       os.path.join(self.folder, V + "b/d.txt"))),
            ("a file removed", lambda: os.remove(os.path.join(self.folder, V + "b/d.txt"))),
        ]
        previous = first
        for what, change in changes:
            with self.subTest(what):
                change()
                self.assertEqual(self.pack().returncode, 0)
                now = read(self.out)
                self.assertNotEqual(now, previous)
                previous = now
        with zipfile.ZipFile(self.out) as z:
            self.assertEqual(z.read(V + "a.txt"), b"FIRST")
            self.assertEqual(sorted(z.namelist()), [V, V + "a.txt", V + "b/"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("archive", "folder", "installer", "manifest", "data", "packer"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
