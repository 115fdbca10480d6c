// The extraction against real files on drive C: results, what each fault leaves on disk, names,
// destinations, attributes, times and the progress sequence.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "app/extract/path_rules.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/zip_writer.h"

namespace {

using support::Entry;
using support::File;
using support::Folder;
using Names = std::vector<std::string>;

class Recorder final : public extract::ProgressListener {
 public:
  explicit Recorder(int cancelAt = 0) : cancelAt_(cancelAt) {}
  bool OnProgress(int32_t percent) override {
    events.push_back(percent);
    return static_cast<int>(events.size()) != cancelAt_;
  }
  std::vector<int32_t> events;

 private:
  int cancelAt_;  // 1-based number of the event answered with false; 0: none
};

std::string CurrentTestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A test's folder holding `archive.zip` made of `entries`.
struct Fixture {
  std::string folder;
  std::string archive;
  std::string destination;  // folder\dest\, not created yet
};

Fixture MakeArchive(const std::string& name, const std::vector<Entry>& entries,
                    const support::Options& options = {}) {
  Fixture s;
  s.folder = support::TestFolder(name);
  s.archive = s.folder + "archive.zip";
  s.destination = s.folder + "dest\\";
  EXPECT_TRUE(support::WriteWholeFile(s.archive, support::Build(entries, options)));
  return s;
}

int32_t Extract(const std::string& archive, const std::string& destination, Recorder* recorder) {
  return extract::ExtractArchive(archive.c_str(), destination.c_str(), recorder);
}

Entry WithMethod(Entry e, uint16_t method) {
  e.method = method;
  return e;
}

// --- The walk: each outcome and what it leaves in the destination ---------------------------

struct WalkCase {
  const char* name;
  std::vector<Entry> entries;
  support::Options options;
  int32_t result;
  std::vector<int32_t> events;
  Names tree;  // the destination afterwards
};

std::vector<WalkCase> WalkCases() {
  Entry badCrc = File("a", "alpha");
  badCrc.crc = 0x12345678;
  Entry encrypted = File("b", "beta");
  encrypted.flags = 1;
  Entry corrupt = File("a", "alpha");
  corrupt.compressed = std::string(40, '\xFF');
  Entry shortStored = WithMethod(File("a", "hello"), 0);
  shortStored.size = 10;
  Entry localDisagrees = File("b", "beta");
  localDisagrees.localMethod = 0;
  Entry emptyFirstName = WithMethod(File("", "x"), 0);
  Entry trailingSlashFile = File("dir/", "");
  support::Options prepended;
  prepended.prepend = "MZ" + std::string(100, '\0');
  support::Options oneMore;
  oneMore.entryCount = 3;
  support::Options noEnd;
  noEnd.withoutEndRecord = true;
  support::Options multiDisk;
  multiDisk.diskNumber = 1;
  support::Options countZero;
  countZero.entryCount = 0;
  const support::Options none;

  return {
      {"AllEntries",
       {Folder("top/"), File("top/a.txt", "alpha"), Folder("top/sub/"),
        File("top/sub/b.txt", "beta"), File("top/c.txt", "gamma")},
       none,
       1,
       {0, 20, 40, 60, 80, 100},
       {"top\\", "top\\a.txt", "top\\c.txt", "top\\sub\\", "top\\sub\\b.txt"}},
      {"ZeroLengthFile", {File("empty", "")}, none, 1, {0, 100}, {"empty"}},
      {"MethodTwelveFirst",
       {WithMethod(File("a", "alpha"), 12), File("b", "beta")},
       none,
       0,
       {0},
       {}},
      {"MethodTwelveLater",
       {File("a", "alpha"), File("b", "beta"), WithMethod(File("c", "gamma"), 12), File("d", "x")},
       none,
       0,
       {0, 50, 100},
       {"a", "b"}},
      {"LocalHeaderDisagrees", {File("a", "alpha"), localDisagrees}, none, 0, {0, 100}, {"a"}},
      {"CentralRecordMissing",
       {File("a", "alpha"), File("b", "beta")},
       oneMore,
       0,
       {0, 50, 100},
       {"a", "b"}},
      {"NameBeginsWithBackslash", {File("a", "alpha"), File("\\x", "x")}, none, 0, {0, 100}, {"a"}},
      {"NameBeginsWithSlash", {File("a", "alpha"), File("/x", "x")}, none, 0, {0, 100}, {"a"}},
      {"NameWithDotDot", {File("a", "alpha"), File("sub/../../x", "x")}, none, 0, {0, 100}, {"a"}},
      {"NameWithColon", {File("a", "alpha"), File("b:c", "x")}, none, 0, {0, 100}, {"a"}},
      {"NameOf260Bytes",
       {File("a", "alpha"), File(std::string(260, 'n'), "x")},
       none,
       0,
       {0, 100},
       {"a"}},
      {"FullPathOf260Bytes",
       {File("a", "alpha"), File(std::string(240, 'n'), "x")},
       none,
       0,
       {0, 100},
       {"a"}},
      {"CrcMismatch", {badCrc, File("b", "beta")}, none, 0, {100}, {"a"}},
      {"EncryptedEntry", {File("a", "alpha"), encrypted}, none, 0, {0, 100}, {"a"}},
      {"CorruptData", {corrupt}, none, 0, {100}, {"a"}},
      {"DataShorterThanItsSize", {shortStored}, none, 0, {100}, {"a"}},
      {"NoFolderEntries", {File("a", "alpha"), File("sub/b", "beta")}, none, 0, {0, 100}, {"a"}},
      {"FolderEntryOverFile", {File("f", "alpha"), Folder("f/sub/")}, none, 0, {0, 100}, {"f"}},
      {"FileNameEndingWithSlash", {trailingSlashFile}, none, 0, {100}, {}},
      {"EmptyArchive", {}, none, 0, {0}, {}},
      {"PrependedData", {File("a", "alpha")}, prepended, 0, {0}, {}},
      {"FirstNameEmpty", {emptyFirstName}, none, 0, {0}, {}},
      {"NoEndRecord", {File("a", "alpha")}, noEnd, 0, {0}, {}},
      {"MultiDiskEndRecord", {File("a", "alpha")}, multiDisk, 0, {0}, {}},
      {"EndRecordCountsNoEntries", {File("a", "alpha")}, countZero, 1, {0}, {}},
  };
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, Outcome) {
  const WalkCase& c = GetParam();
  const Fixture s = MakeArchive(c.name, c.entries, c.options);
  Recorder recorder;
  EXPECT_EQ(Extract(s.archive, s.destination, &recorder), c.result);
  EXPECT_EQ(recorder.events, c.events);
  EXPECT_EQ(support::Tree(s.destination), c.tree);
  // Nothing lands beside the destination, and the archive is closed.
  EXPECT_EQ(support::Tree(s.folder).size(), c.tree.size() + 2);
  EXPECT_TRUE(support::RemoveFile(s.archive)) << GetLastError();
}

INSTANTIATE_TEST_SUITE_P(Extract, Walk, ::testing::ValuesIn(WalkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Extract, FailedEntriesLeaveWhatTheyWrote) {
  const std::string folder = support::TestFolder(CurrentTestName());
  Fixture crc = MakeArchive(CurrentTestName() + "\\crc", {[] {
                              Entry e = File("a", "alpha");
                              e.crc = 1;
                              return e;
                            }()});
  EXPECT_EQ(Extract(crc.archive, crc.destination, nullptr), 0);
  EXPECT_EQ(support::ReadWholeFile(crc.destination + "a"), "alpha");

  Fixture corrupt = MakeArchive(CurrentTestName() + "\\corrupt", {[] {
                                  Entry e = File("a", std::string(200000, 'z'));
                                  e.compressed = std::string("\x05", 1);  // cut after one byte
                                  return e;
                                }()});
  EXPECT_EQ(Extract(corrupt.archive, corrupt.destination, nullptr), 0);
  EXPECT_TRUE(support::Exists(corrupt.destination + "a"));
}

// --- Arguments, the archive path and the destination ----------------------------------------

TEST(Extract, MissingArgumentsGiveMinusOneWithoutEvents) {
  const Fixture s = MakeArchive(CurrentTestName(), {File("a", "alpha")});
  Recorder recorder;
  EXPECT_EQ(extract::ExtractArchive(nullptr, s.destination.c_str(), &recorder), -1);
  EXPECT_EQ(extract::ExtractArchive(s.archive.c_str(), nullptr, &recorder), -1);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_FALSE(support::Exists(s.destination));
}

TEST(Extract, NothingAtArchivePathLeavesDestinationAlone) {
  const std::string folder = support::TestFolder(CurrentTestName());
  Recorder recorder;
  EXPECT_EQ(Extract(folder + "none.zip", folder + "dest\\", &recorder), -1);
  EXPECT_EQ(recorder.events, std::vector<int32_t>{0});
  EXPECT_FALSE(support::Exists(folder + "dest"));
}

TEST(Extract, NotAnArchiveStillCreatesTheDestination) {
  const std::string folder = support::TestFolder(CurrentTestName());
  ASSERT_TRUE(support::WriteWholeFile(folder + "text.zip", std::string(100, 't')));
  Recorder recorder;
  EXPECT_EQ(Extract(folder + "text.zip", folder + "p\\q\\dest", &recorder), 0);
  EXPECT_EQ(recorder.events, std::vector<int32_t>{0});
  EXPECT_EQ(support::Tree(folder), (Names{"p\\", "p\\q\\", "p\\q\\dest\\", "text.zip"}));
  // A folder at the archive path exists, but is no archive.
  EXPECT_EQ(Extract(folder + "p", folder + "dest2", nullptr), 0);
}

TEST(Extract, DestinationThatCannotBeCreated) {
  const Fixture s = MakeArchive(CurrentTestName(), {File("a", "alpha")});
  Recorder recorder;
  // A file where a folder level should be.
  EXPECT_EQ(Extract(s.archive, s.archive + "\\sub\\dest", &recorder), 0);
  EXPECT_EQ(recorder.events, std::vector<int32_t>{0});
}

struct DestinationCase {
  const char* name;
  std::string destination;  // under the test's folder
  std::string file;         // where the entry "a.txt" must land
};

TEST(Extract, DestinationForms) {
  const DestinationCase cases[] = {
      {"Trailing", "dest\\", "dest\\a.txt"},
      {"NoTrailing", "dest", "dest\\a.txt"},
      {"MissingParents", "p\\q\\r", "p\\q\\r\\a.txt"},
      // Its last byte 0x5C is the second byte of a double-byte character.
      {"DoubleByteEnd", "dest\\\x81\x5C", "dest\\\x81\x5C\\a.txt"},
      {"DoubleByteEndExisting", "\xD5\x5C", "\xD5\x5C\\a.txt"},
  };
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture s =
        MakeArchive(std::string(CurrentTestName()) + c.name, {File("a.txt", "alpha")});
    if (std::string(c.name) == "DoubleByteEndExisting") {
      ASSERT_TRUE(support::CreateFolder(s.folder + c.destination));
    }
    EXPECT_EQ(Extract(s.archive, s.folder + c.destination, nullptr), 1);
    EXPECT_EQ(support::ReadWholeFile(s.folder + c.file), "alpha");
  }
}

TEST(Extract, RelativeDestinationCreatesMissingFolders) {
  const Fixture s =
      MakeArchive(CurrentTestName(), {File("a", "alpha"), File("sub/deeper/b", "beta")});
  wchar_t previous[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH, previous));
  ASSERT_TRUE(SetCurrentDirectoryW(support::Wide(s.folder).c_str()));
  EXPECT_EQ(extract::ExtractArchive("archive.zip", "rel", nullptr), 1);
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(support::Tree(s.folder + "rel\\"),
            (Names{"a", "sub\\", "sub\\deeper\\", "sub\\deeper\\b"}));
}

// --- Files and folders that already exist ---------------------------------------------------

TEST(Extract, ReadOnlyAndHiddenFilesAreReplacedWithNormalAttributes) {
  const Fixture s =
      MakeArchive(CurrentTestName(), {File("ro", "new ro"), File("hidden", "new hidden"), [] {
                                        Entry e = File("dos", "new dos");
                                        e.external = 0x21;  // MS-DOS: read-only, archive
                                        return e;
                                      }()});
  ASSERT_TRUE(support::CreateFolder(s.destination));
  for (const char* name : {"ro", "hidden", "dos"}) {
    ASSERT_TRUE(support::WriteWholeFile(s.destination + name, "old content"));
  }
  ASSERT_TRUE(support::SetAttributes(s.destination + "ro", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(support::SetAttributes(s.destination + "hidden", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(support::SetAttributes(s.destination + "dos",
                                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  // Wine reports the archive attribute on every file, so only these three can be checked.
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  EXPECT_EQ(support::ReadWholeFile(s.destination + "ro"), "new ro");
  EXPECT_EQ(support::ReadWholeFile(s.destination + "hidden"), "new hidden");
  EXPECT_EQ(support::ReadWholeFile(s.destination + "dos"), "new dos");
  for (const char* name : {"ro", "hidden", "dos"}) {
    EXPECT_EQ(support::Attributes(s.destination + name) & kept, 0u) << name;
  }
}

TEST(Extract, ExistingFoldersAndOtherFilesAreLeftAlone) {
  const Fixture s = MakeArchive(CurrentTestName(), {Folder("top/"), File("top/a", "alpha")});
  ASSERT_TRUE(support::CreateFolder(s.destination));
  ASSERT_TRUE(support::CreateFolder(s.destination + "top"));
  ASSERT_TRUE(support::WriteWholeFile(s.destination + "top\\mine", "mine"));
  ASSERT_TRUE(support::WriteWholeFile(s.destination + "other", "other"));
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  EXPECT_EQ(support::Tree(s.destination), (Names{"other", "top\\", "top\\a", "top\\mine"}));
  EXPECT_EQ(support::ReadWholeFile(s.destination + "top\\mine"), "mine");
}

TEST(Extract, FileInUseWithoutSharingFails) {
  const Fixture s = MakeArchive(CurrentTestName(), {File("a", "alpha"), File("busy", "new")});
  ASSERT_TRUE(support::CreateFolder(s.destination));
  ASSERT_TRUE(support::WriteWholeFile(s.destination + "busy", "old"));
  rt::UniqueHandle held = support::HoldOpen(s.destination + "busy", 0);
  ASSERT_TRUE(held);
  Recorder recorder;
  EXPECT_EQ(Extract(s.archive, s.destination, &recorder), 0);
  held.reset();
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(support::ReadWholeFile(s.destination + "busy"), "old");
  EXPECT_EQ(support::ReadWholeFile(s.destination + "a"), "alpha");
}

TEST(Extract, RunTwiceGivesTheSameState) {
  const Fixture s =
      MakeArchive(CurrentTestName(), {Folder("V/"), File("V/a", "alpha"), Folder("V/s/"),
                                      File("V/s/b", "beta"), File("V/c", "gamma")});
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  const Names first = support::Tree(s.destination);
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  EXPECT_EQ(support::Tree(s.destination), first);
  EXPECT_EQ(support::ReadWholeFile(s.destination + "V\\s\\b"), "beta");
}

// --- The archive file -----------------------------------------------------------------------

// The archive is opened for reading, sharing reading and writing: which opens may write it is
// for whoever holds it to decide (the install holds its archive from the creation on, writing
// it and sharing reading only). The extraction works beside any holder that shares reading.
TEST(Extract, ArchiveIsReadBesideAHolderThatSharesReading) {
  const Fixture s = MakeArchive(CurrentTestName(), {File("a", "alpha")});
  const struct {
    const char* what;
    DWORD access, share;
    int32_t result;
  } holders[] = {
      {"a reader sharing with readers", GENERIC_READ, FILE_SHARE_READ, 1},
      {"a writer sharing with readers", GENERIC_WRITE, FILE_SHARE_READ, 1},
      {"a reader sharing nothing", GENERIC_READ, 0, 0},
  };
  int n = 0;
  for (const auto& h : holders) {
    SCOPED_TRACE(h.what);
    const rt::UniqueHandle holder = support::OpenFile(s.archive, h.access, h.share, OPEN_EXISTING);
    ASSERT_TRUE(holder);
    const std::string destination = s.folder + "dest" + std::to_string(n++) + "\\";
    EXPECT_EQ(Extract(s.archive, destination, nullptr), h.result);
    EXPECT_EQ(support::Exists(destination + "a"), h.result == 1);
  }
  EXPECT_TRUE(support::RemoveFile(s.archive));
}

TEST(Extract, ContentsOfStoredDeflatedAndLargeEntries) {
  std::string large;
  uint32_t x = 1;
  for (int i = 0; i < 700000; ++i) {  // several data buffers' worth, poorly compressible
    x = x * 1103515245u + 12345u;
    large += static_cast<char>('a' + (x >> 16) % 7);
  }
  const Fixture s =
      MakeArchive(CurrentTestName(),
                  {WithMethod(File("stored", "stored data"), 0), File("deflated", "deflated data"),
                   File("large", large), WithMethod(File("large-stored", large), 0)});
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  EXPECT_EQ(support::ReadWholeFile(s.destination + "stored"), "stored data");
  EXPECT_EQ(support::ReadWholeFile(s.destination + "deflated"), "deflated data");
  EXPECT_EQ(support::ReadWholeFile(s.destination + "large"), large);
  EXPECT_EQ(support::ReadWholeFile(s.destination + "large-stored"), large);
}

// --- Names in GBK ---------------------------------------------------------------------------

TEST(Extract, GbkNames) {
  const Fixture s =
      MakeArchive(CurrentTestName(), {
                                         File("\xD6\xD0\xCE\xC4.txt", "zh"),  // 中文.txt
                                         Folder("\x81\x5C/"),
                                         File("\x81\x5C/\x81\x5C..a", "trail"),
                                         File("\xD6\xD0/../x", "out"),
                                     });
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 0);
  EXPECT_EQ(support::Tree(s.destination),
            (Names{"\x81\x5C\\", "\x81\x5C\\\x81\x5C..a", "\xD6\xD0\xCE\xC4.txt"}));
  EXPECT_EQ(support::Tree(s.folder).size(), 5u);
}

// --- Times ----------------------------------------------------------------------------------

struct TimeCase {
  const char* name;
  std::string extra;
  std::string data;
  uint64_t creation, lastAccess, lastWrite;
};

uint64_t UnixToFileTime(int64_t unixTime) {
  return static_cast<uint64_t>(unixTime + 11644473600ll) * 10000000ull;
}

TEST(Extract, FileTimes) {
  // The entries' DOS time, 2015-11-28 09:24:14, read in the bench's zone, UTC.
  const uint64_t dos = UnixToFileTime(1448702654);
  const uint64_t t1 = UnixToFileTime(1500000000);
  const uint64_t t2 = UnixToFileTime(1600000000);
  const uint64_t t3 = UnixToFileTime(1700000000);
  const std::string all = support::UtBlock(7, {1500000000, 1600000000, 1700000000});
  std::string shortBlock = support::UtBlock(7, {1500000000});
  const TimeCase cases[] = {
      {"DosOnly", "", "x", dos, dos, dos},
      {"Flags1", support::UtBlock(1, {1500000000}), "x", dos, dos, t1},
      {"Flags7", all, "x", t3, t2, t1},
      {"ShortBlock", shortBlock, "x", dos, dos, t1},
      {"Before1970", support::UtBlock(3, {-86400, 1600000000}), "x", dos, t2, dos},
      {"ZeroLength", all, "", t3, t2, t1},
  };
  std::vector<Entry> entries;
  for (const TimeCase& c : cases) {
    Entry e = File(c.name, c.data);
    e.localExtra = c.extra;
    entries.push_back(e);
  }
  const Fixture s = MakeArchive(CurrentTestName(), entries);
  EXPECT_EQ(Extract(s.archive, s.destination, nullptr), 1);
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<support::Times> t = support::FileTimesOf(s.destination + c.name);
    ASSERT_TRUE(t.has_value());
    // Wine keeps no creation time on this file system (it reports the last-write time), so
    // the creation time is not checked here.
    EXPECT_EQ(t->lastAccess, c.lastAccess);
    EXPECT_EQ(t->lastWrite, c.lastWrite);
  }
}

// --- Progress -------------------------------------------------------------------------------

std::vector<Entry> TwentyTwoEntries() {
  std::vector<Entry> entries{Folder("V/")};
  for (int i = 0; i < 13; ++i) entries.push_back(File("V/f" + std::to_string(i), "data"));
  entries.push_back(Folder("V/sub/"));
  for (int i = 0; i < 6; ++i) entries.push_back(File("V/sub/g" + std::to_string(i), "data"));
  entries.push_back(File("V/last", "data"));
  return entries;
}

TEST(Extract, ProgressOfTwentyTwoEntries) {
  const Fixture s = MakeArchive(CurrentTestName(), TwentyTwoEntries());
  Recorder recorder;
  EXPECT_EQ(Extract(s.archive, s.destination, &recorder), 1);
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{0,  4,  9,  13, 18, 22, 27, 31, 36, 40, 45, 50,
                                                   54, 59, 63, 68, 72, 77, 81, 86, 90, 95, 100}));
  EXPECT_EQ(support::Tree(s.destination).size(), 22u);
}

// While a large entry is written the listener hears the percentage so far again, every 4 MiB
// (so that a window it keeps live answers throughout); an answer of false then stops the
// extraction after that entry.
TEST(Extract, ProgressHeardAgainDuringALargeEntry) {
  const Fixture s =
      MakeArchive(CurrentTestName(), {File("big", std::string(9 << 20, 'x')), File("small", "s")});
  const struct {
    const char* what;
    int cancelAt;
    std::vector<int32_t> events;
    Names files;
  } cases[] = {
      {"to the end", 0, {0, 0, 0, 50, 100}, {"big", "small"}},
      {"false during the large entry", 2, {0, 0, 0}, {"big"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string destination = s.folder + "dest" + std::to_string(n++) + "\\";
    Recorder recorder(c.cancelAt);
    EXPECT_EQ(Extract(s.archive, destination, &recorder), 1);
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(support::Tree(destination), c.files);
  }
}

// Written files stay held, shared with nobody, until 1,024 of them are written; then they are
// completed (normal attributes: the entry made them hidden), flushed and let go together, so that a
// large archive never holds more handles than that.
TEST(Extract, WrittenFilesAreLetGoInBatches) {
  constexpr int kBatch = 1024;
  std::vector<Entry> entries;
  for (int i = 0; i < kBatch + 8; ++i) {
    Entry e = File("f" + std::to_string(i), "data");
    e.external = 0x22;  // MS-DOS: hidden, archive
    entries.push_back(e);
  }
  const Fixture s = MakeArchive(CurrentTestName(), entries);
  // After each entry (the nth event follows the nth entry): can anyone open the first file, and
  // is it still hidden?
  class Watch final : public extract::ProgressListener {
   public:
    explicit Watch(std::string first) : first_(std::move(first)) {}
    bool OnProgress(int32_t) override {
      HANDLE h = CreateFileA(first_.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      opened.push_back(h != INVALID_HANDLE_VALUE);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      hidden.push_back((support::Attributes(first_) & FILE_ATTRIBUTE_HIDDEN) != 0);
      return true;
    }
    std::vector<bool> opened, hidden;

   private:
    std::string first_;
  } watch(s.destination + "f0");
  EXPECT_EQ(extract::ExtractArchive(s.archive.c_str(), s.destination.c_str(), &watch), 1);
  ASSERT_EQ(watch.opened.size(), entries.size() + 1);
  for (std::size_t n = 1; n <= watch.opened.size(); ++n) {
    SCOPED_TRACE("event " + std::to_string(n));
    const bool letGo = n >= kBatch;
    EXPECT_EQ(watch.opened[n - 1], letGo);
    EXPECT_EQ(watch.hidden[n - 1], !letGo);
  }
  EXPECT_EQ(support::Tree(s.destination).size(), entries.size());
}

TEST(Extract, CancelAtTheThirdEvent) {
  const Fixture s = MakeArchive(CurrentTestName(), TwentyTwoEntries());
  Recorder recorder(3);
  EXPECT_EQ(Extract(s.archive, s.destination, &recorder), 1);
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{0, 4, 9}));
  EXPECT_EQ(support::Tree(s.destination), (Names{"V\\", "V\\f0", "V\\f1"}));
  EXPECT_TRUE(support::RemoveFile(s.archive));
}

}  // namespace
