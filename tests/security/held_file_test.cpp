// The hold that stands between the temporary archive's creation and the end of its unpacking,
// against real opens of the same file. Wine enforces share modes between every open of one
// wineserver, threads of one process included, so this process plays the other program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/win32/files.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class HeldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = support::TestFolder("held") + "archive.zip";
    other_ = support::TestFolder("held-other") + "archive.zip";
  }
  std::string path_, other_;
};

// Another file renamed over `target` through a handle that takes no part in sharing (for
// attributes only), as SetFileInformationByHandle does it.
bool RenameOver(const std::string& from, const std::string& target) {
  const rt::UniqueHandle own =
      support::OpenFile(from, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
  if (!own) return false;
  const std::wstring name = L"\\??\\" + support::Wide(target);
  std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * 2, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), info->FileNameLength);
  return SetFileInformationByHandle(own.get(), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size()));
}

// From the moment it is made until its handle closes, the file is written only through that
// handle: between two pieces of the writing nobody else writes, truncates, renames, replaces
// or removes it; the unpacking's own open for reading gets in. Afterwards it holds exactly what
// was written, and nothing holds it any more.
TEST_F(HeldFile, NobodyElseChangesItFromItsCreation) {
  rt::File held;
  ASSERT_TRUE(rt::File::CreateNewHeld(path_, rt::Protection::kAdministratorsOnly, &held).ok);
  ASSERT_TRUE(held.Write("the ", 4).ok);
  const struct {
    const char* what;
    DWORD access, share, disposition;
  } refused[] = {
      {"a writer sharing everything", GENERIC_WRITE, kShareAll, OPEN_EXISTING},
      {"a reader-writer sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll,
       OPEN_EXISTING},
      {"an appender sharing everything", FILE_APPEND_DATA, kShareAll, OPEN_EXISTING},
      {"a truncation sharing everything", GENERIC_WRITE, kShareAll, TRUNCATE_EXISTING},
      {"a replacement sharing everything", GENERIC_WRITE, kShareAll, CREATE_ALWAYS},
      {"an open for deletion sharing everything", DELETE, kShareAll, OPEN_EXISTING},
      // It would keep the file from being written, and the writer holds it.
      {"a reader that does not share writing", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(support::OpenFile(path_, c.access, c.share, c.disposition));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  const std::wstring from = support::Wide(path_), to = support::Wide(other_);
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0)) << "renamed";
  EXPECT_FALSE(DeleteFileW(from.c_str())) << "removed";
  ASSERT_TRUE(support::WriteWholeFile(other_, "planted"));
  EXPECT_FALSE(MoveFileExW(to.c_str(), from.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";
  EXPECT_FALSE(RenameOver(other_, path_)) << "replaced through a handle for attributes";

  rt::File reader;
  ASSERT_TRUE(rt::File::OpenForReading(path_, &reader).ok) << "the unpacking's open";
  ASSERT_TRUE(held.Write("payload", 7).ok);
  char read[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(reader.Read(read, sizeof read, &got).ok);
  EXPECT_EQ(std::string(read, got), "the payload");
  ASSERT_TRUE(reader.Close().ok);
  ASSERT_TRUE(held.Flush().ok);
  ASSERT_TRUE(held.Close().ok);
  EXPECT_EQ(support::ReadWholeFile(path_), std::string("the payload"));
  EXPECT_TRUE(support::RemoveFile(path_)) << "still held after Close";
}

// Only a name that nothing holds yet is taken: so no open of the file is older than the hold.
// A file already there, or a link, stays as it was.
TEST_F(HeldFile, MadeOnlyWhereNothingIs) {
  ASSERT_TRUE(support::WriteWholeFile(path_, "someone's"));
  rt::UniqueHandle other = support::OpenFile(path_, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  ASSERT_TRUE(other);
  rt::File held;
  const rt::OsResult made =
      rt::File::CreateNewHeld(path_, rt::Protection::kAdministratorsOnly, &held);
  EXPECT_FALSE(made.ok);
  EXPECT_TRUE(rt::IsAlreadyExists(made.error)) << made.error;
  EXPECT_FALSE(held.IsOpen());
  other.reset();
  EXPECT_EQ(support::ReadWholeFile(path_), std::string("someone's"));
}

}  // namespace
