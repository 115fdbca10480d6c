// The pinned open and the whole-file comparison that stand between the temporary archive's
// writing and its unpacking, against real opens of the same file. Wine enforces share modes
// between every open of one wineserver, threads of one process included, so this process plays
// the other program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/win32/files.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class PinnedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = support::TestFolder("pinned") + "archive.zip";
    moved_ = support::TestFolder("pinned-moved") + "archive.zip";
    ASSERT_TRUE(support::WriteWholeFile(path_, "the payload"));
  }
  std::string path_, moved_;
};

// Someone else's open before the pin: the pin is refused exactly when that open may write or
// delete the file, whatever sharing it granted.
TEST_F(PinnedFile, IsRefusedWhileAnotherOpenMayChangeTheFile) {
  const struct {
    const char* what;
    DWORD access, share;
    bool pinned;
  } cases[] = {
      {"a reader sharing with readers", GENERIC_READ, FILE_SHARE_READ, true},
      {"a reader sharing everything", GENERIC_READ, kShareAll, true},
      {"a writer sharing everything", GENERIC_WRITE, kShareAll, false},
      {"a reader-writer sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll, false},
      {"an open for deletion sharing everything", DELETE, kShareAll, false},
      {"an appender sharing everything", FILE_APPEND_DATA, kShareAll, false},
      // Only the attributes: such an open takes no part in sharing.
      {"an open for attributes", FILE_READ_ATTRIBUTES, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const rt::UniqueHandle other = support::OpenFile(path_, c.access, c.share, OPEN_EXISTING);
    ASSERT_TRUE(other) << GetLastError();
    rt::File pinned;
    const rt::OsResult result = rt::File::OpenPinned(path_, &pinned);
    EXPECT_EQ(result.ok, c.pinned);
    if (!c.pinned) {
      EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    }
  }
}

// While pinned nobody writes, truncates, renames, replaces or removes the file; readers that
// share with readers (the unpacking's own opens) still get in.
TEST_F(PinnedFile, HoldsTheFileAgainstEveryChange) {
  rt::File pinned;
  ASSERT_TRUE(rt::File::OpenPinned(path_, &pinned).ok);
  const struct {
    const char* what;
    DWORD access, share, disposition;
    bool opens;
  } cases[] = {
      {"a reader sharing with readers", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, true},
      {"a writer sharing everything", GENERIC_WRITE, kShareAll, OPEN_EXISTING, false},
      {"an appender sharing everything", FILE_APPEND_DATA, kShareAll, OPEN_EXISTING, false},
      {"a truncation sharing everything", GENERIC_WRITE, kShareAll, TRUNCATE_EXISTING, false},
      {"a replacement sharing everything", GENERIC_WRITE, kShareAll, CREATE_ALWAYS, false},
      {"an open for deletion sharing everything", DELETE, kShareAll, OPEN_EXISTING, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const rt::UniqueHandle other = support::OpenFile(path_, c.access, c.share, c.disposition);
    EXPECT_EQ(static_cast<bool>(other), c.opens);
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
  const std::wstring from = support::Wide(path_), to = support::Wide(moved_);
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0)) << "renamed";
  EXPECT_FALSE(DeleteFileW(from.c_str())) << "removed";
  // Replaced by a rename of another file over it.
  ASSERT_TRUE(support::WriteWholeFile(moved_, "planted"));
  EXPECT_FALSE(MoveFileExW(to.c_str(), from.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";
  EXPECT_TRUE(pinned.HoldsExactly("the payload", 11));
  ASSERT_TRUE(pinned.Close().ok);
  EXPECT_EQ(support::ReadWholeFile(path_), std::string("the payload"));
  EXPECT_TRUE(support::RemoveFile(path_)) << "still held after Close";
}

TEST_F(PinnedFile, NeedsAnExistingFile) {
  rt::File pinned;
  EXPECT_FALSE(rt::File::OpenPinned(path_ + ".missing", &pinned).ok);
  EXPECT_FALSE(support::Exists(path_ + ".missing"));
}

// The comparison reads the whole file from its start, in pieces smaller than a large file, and
// holds only when every byte and the length agree.
TEST(HoldsExactly, EveryByteAndTheLength) {
  const std::string folder = support::TestFolder("holds-exactly");
  // Larger than one piece of the comparison's reading, not a multiple of it.
  std::string expected(3 * (1 << 20) + 17, '\0');
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<char>(i * 7 + i / 251);
  auto flipped = [&](std::size_t at) {
    std::string s = expected;
    s[at] = static_cast<char>(s[at] ^ 1);
    return s;
  };
  const struct {
    const char* what;
    std::string content;
    bool holds;
  } cases[] = {
      {"the same bytes", expected, true},
      {"first byte differs", flipped(0), false},
      {"a byte in a later piece differs", flipped((1 << 20) + 5), false},
      {"last byte differs", flipped(expected.size() - 1), false},
      {"one byte more", expected + '\0', false},
      {"one byte less", expected.substr(0, expected.size() - 1), false},
      {"cut at a piece's end", expected.substr(0, 1 << 20), false},
      {"empty", std::string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "file.bin";
    ASSERT_TRUE(support::WriteWholeFile(path, c.content));
    rt::File file;
    ASSERT_TRUE(rt::File::OpenPinned(path, &file).ok);
    // Wherever the file pointer stood before.
    uint64_t position = 0;
    ASSERT_TRUE(file.Seek(0, rt::File::Origin::kEnd, &position).ok);
    EXPECT_EQ(file.HoldsExactly(expected.data(), expected.size()), c.holds);
    ASSERT_TRUE(file.Close().ok);
  }
  // An empty file holds exactly no bytes.
  const std::string empty = folder + "empty.bin";
  ASSERT_TRUE(support::WriteWholeFile(empty, std::string()));
  rt::File file;
  ASSERT_TRUE(rt::File::OpenPinned(empty, &file).ok);
  EXPECT_TRUE(file.HoldsExactly("", 0));
  EXPECT_FALSE(file.HoldsExactly("x", 1));
}

}  // namespace
