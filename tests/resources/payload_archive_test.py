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


class PackerRefuses(unittest.TestCase):
    """Each case: what the folder holds, the manifest (None: the files' own times), and the error
    that must name the file."""

    def run_packer(self, files, listed, limit=None, sparse=None, mtime=None):
        tmp = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", tmp])
        folder = os.path.join(tmp, "in")
        os.makedirs(folder)
        for name, content in files.items():
            path = os.path.join(folder, name)
            os.makedirs(path if name.endswith("/") else os.path.dirname(path), exist_ok=True)
            if not name.endswith("/"):
                with open(path, "wb") as f:
                    f.write(content)
        if sparse:
            with open(os.path.join(folder, sparse[0]), "wb") as f:
                f.truncate(sparse[1])
        if mtime:
            os.utime(os.path.join(folder, mtime[0]), (mtime[1], mtime[1]))
        arguments = [folder]
        expected_left = ["in"]
        if listed is not None:
            man = os.path.join(tmp, "manifest.tsv")
            with open(man, "w", encoding="utf-8") as f:
                f.writelines(f"{n}\t{t}\n" for n, t in listed)
            arguments.append(man)
            expected_left.append("manifest.tsv")
        arguments.append(os.path.join(tmp, "out.zip"))
        if limit is None:
            command = [sys.executable, ARGS.packer] + arguments
        else:  # the 2 GiB limit, lowered so that the case needs no 2 GiB of real data
            command = [sys.executable, "-c",
                       "import sys; sys.path.insert(0, sys.argv[1]); import pack_payload as p; "
                       f"p.ARCHIVE_LIMIT = {limit}; sys.exit(p.main(sys.argv[1:]))",
                       os.path.dirname(ARGS.packer)] + arguments
        result = subprocess.run(command, capture_output=True, text=True)
        return result, sorted(os.listdir(tmp)), expected_left

    T = "2015-07-30 09:58:18"
    V = "Velmora/"
    # C:\ and 8 + 121 + 121 + 28 bytes of GBK: 281 (a Linux name holds 255 bytes of UTF-8).
    LONG = V + "长" * 60 + "/" + "长" * 60 + "/" + "名" * 12 + ".txt"
    CASES = [
        ("name not in GBK", {V: b"", V + "ก.txt": b"x"}, [(V, T), (V + "ก.txt", T)], {},
         V + "ก.txt", "GBK"),
        ("name not in GBK, file times", {V + "ก.txt": b"x"}, None, {}, V + "ก.txt", "GBK"),
        ("file over 32 bits", {V: b""}, [(V, T), (V + "big.bin", T)],
         {"sparse": (V + "big.bin", 2**32)}, V + "big.bin", "32-bit"),
        ("archive of 2 GiB", {V + "a.txt": b"a" * 100, V + "b.txt": b"b" * 100}, None,
         {"limit": 100}, V + "b.txt", "2 GiB"),
        ("file not in the manifest", {V: b"", V + "a.txt": b"a"}, [(V, T)], {}, V + "a.txt",
         "not in"),
        ("listed file missing", {V: b""}, [(V, T), (V + "gone.txt", T)], {}, V + "gone.txt",
         "not in"),
        ("time without MS-DOS form", {V: b""}, [(V, "2015-07-30 09:58:17")], {}, V, "MS-DOS"),
        ("file time before 1980", {V + "old.txt": b"x"}, None,
         {"mtime": (V + "old.txt", 86400 * 365)}, V + "old.txt", "MS-DOS"),
        ("path over the limit", {LONG: b"x"}, None, {}, LONG, "path limit"),
        ("name Windows cannot hold", {V + "a?.txt": b"x"}, None, {}, V + "a?.txt", "Windows"),
        ("names differing in case only", {V + "A.txt": b"x", V + "a.txt": b"y"}, None, {},
         ".txt", "case"),
        ("something beside the product folder", {V + "a.txt": b"x", "readme.txt": b"y"}, None, {},
         "readme.txt", "top"),
        ("no folder at all", {}, None, {}, "in", "empty"),
        ("folders but no file", {V + "a/b/": b""}, None, {}, "in", "only folders"),
    ]

    def test_cases(self):
        for what, files, listed, options, name, message in self.CASES:
            with self.subTest(what):
                result, left, expected_left = self.run_packer(files, listed, **options)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(name, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(left, expected_left, "no output left behind")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("archive", "folder", "installer", "manifest", "data", "packer"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
