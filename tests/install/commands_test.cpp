// The write-to-file and delete-file commands against real files on drive C, as the unprivileged
// test user: what each call returns and what it leaves on disk.
#include "runtime/core/commands.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

const std::string kFolder = "C:\\commands-test";
const std::string kFile = kFolder + "\\out.bin";
const std::string kLinkTarget = kFolder + "\\target.bin";
const std::string kNoName;
const std::string kOldContent = "old content, longer than what replaces it";

// A byte-array value owned by the test: the head, then the bytes right behind it.
class ByteArray {
 public:
  ByteArray(const std::string& bytes, int32_t count) : storage_(8 + bytes.size()) {
    const rt::ByteArrayHead head{1, count};
    std::memcpy(storage_.data(), &head, sizeof head);
    std::memcpy(storage_.data() + 8, bytes.data(), bytes.size());
  }
  explicit ByteArray(const std::string& bytes)
      : ByteArray(bytes, static_cast<int32_t>(bytes.size())) {}
  const rt::ByteArrayHead* value() const {
    return reinterpret_cast<const rt::ByteArrayHead*>(storage_.data());
  }

 private:
  std::vector<uint8_t> storage_;
};

void WriteFile(const std::string& path, const std::string& content) {
  ASSERT_TRUE(support::WriteWholeFile(path, content)) << path;
}

void Remove(const std::string& path) {
  support::SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
  support::RemoveFile(path);
}

// What is at the command's file name before the call.
enum class Before { kNothing, kFile, kReadOnlyFile, kFileHeldOpen, kFileHeldDeletable, kHardLink };

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    support::CreateFolder(kFolder);
    Remove(kFile);
    Remove(kLinkTarget);
  }
  void TearDown() override {
    Remove(kFile);
    Remove(kLinkTarget);
  }

  // Makes what is there before the call; a file held open stays so until `held_` is reset.
  void Prepare(Before before) {
    switch (before) {
      case Before::kNothing: return;
      case Before::kFile: WriteFile(kFile, kOldContent); return;
      case Before::kFileHeldOpen:
        WriteFile(kFile, kOldContent);
        held_ = support::HoldOpen(kFile, 0);
        ASSERT_TRUE(held_);
        return;
      case Before::kFileHeldDeletable:
        WriteFile(kFile, kOldContent);
        held_ = support::HoldOpen(kFile, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(held_);
        return;
      case Before::kReadOnlyFile:
        WriteFile(kFile, kOldContent);
        ASSERT_TRUE(support::SetAttributes(kFile, FILE_ATTRIBUTE_READONLY));
        return;
      case Before::kHardLink:
        WriteFile(kLinkTarget, kOldContent);
        ASSERT_TRUE(support::MakeHardLink(kFile, kLinkTarget)) << GetLastError();
        return;
    }
  }

  rt::UniqueHandle held_;
};

const ByteArray kAbc("abc");
const ByteArray kDefgh(std::string("de\0fgh", 6));
const ByteArray kEmpty("", 0);
const ByteArray kNegative("xyz", -3);
const rt::ArgValue kNullArray = rt::ByteArrayArg(nullptr);

std::vector<rt::ArgValue> Args(const std::string& name, std::vector<rt::ArgValue> arrays) {
  arrays.insert(arrays.begin(), rt::TextArg(name.c_str()));
  return arrays;
}

// The folder that cannot be made and the one the test user cannot write (root's /usr).
const std::string kMissingFolder = "C:\\no such folder\\out.bin";
const std::string kUnwritableFolder = "Z:\\usr\\velmora-commands-test.bin";

struct WriteCase {
  const char* name;
  Before before;
  std::vector<rt::ArgValue> args;
  int32_t result;
  std::optional<std::string> content;  // of kFile afterwards; nullopt: no file
};

const WriteCase kWriteCases[] = {
    {"OneArrayIntoANewFile", Before::kNothing, Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 1,
     "abc"},
    {"SeveralArraysInArgumentOrder", Before::kNothing,
     Args(kFile, {rt::ByteArrayArg(kAbc.value()), rt::ByteArrayArg(kDefgh.value()),
                  rt::ByteArrayArg(kAbc.value())}),
     1, std::string("abcde\0fghabc", 12)},
    {"EmptyNegativeNullAndOmittedArraysAreSkipped", Before::kNothing,
     Args(kFile, {rt::ByteArrayArg(kEmpty.value()), rt::ByteArrayArg(kAbc.value()), kNullArray,
                  rt::ByteArrayArg(kNegative.value()), rt::OmittedArg(),
                  rt::ByteArrayArg(kDefgh.value())}),
     1, std::string("abcde\0fgh", 9)},
    {"NoArraysAnEmptyFile", Before::kNothing, Args(kFile, {}), 1, ""},
    {"AnExistingFileIsReplaced", Before::kFile, Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 1,
     "abc"},
    {"APlantedHardLinkIsReplacedItsTargetKept", Before::kHardLink,
     Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 1, "abc"},
    {"AReadOnlyFileStaysUntouched", Before::kReadOnlyFile,
     Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
    {"AFileHeldOpenStaysUntouched", Before::kFileHeldOpen,
     Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
    // DeleteFile would succeed as a pending delete, and the file would go with its holder.
    {"AFileHeldOpenWithDeleteSharingStaysUntouched", Before::kFileHeldDeletable,
     Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
    {"AnArgumentThatIsNoByteArrayFailsTheCall", Before::kFile,
     Args(kFile, {rt::ByteArrayArg(kAbc.value()), rt::IntArg(5)}), 0, kOldContent},
    {"NoArgumentsAtAll", Before::kNothing, {}, 0, std::nullopt},
    {"AnEmptyName", Before::kNothing, Args(kNoName, {rt::ByteArrayArg(kAbc.value())}), 0,
     std::nullopt},
    {"ANameThatIsNoText",
     Before::kNothing,
     {rt::IntArg(0), rt::ByteArrayArg(kAbc.value())},
     0,
     std::nullopt},
    {"AMissingFolder", Before::kNothing, Args(kMissingFolder, {rt::ByteArrayArg(kAbc.value())}), 0,
     std::nullopt},
    {"AFolderTheUserCannotWrite", Before::kNothing,
     Args(kUnwritableFolder, {rt::ByteArrayArg(kAbc.value())}), 0, std::nullopt},
};

class WriteToFile : public Commands, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteToFile, ResultAndContent) {
  const WriteCase& c = GetParam();
  Prepare(c.before);

  const rt::ArgValue result =
      rt::CallCommand(rt::WriteToFileCommand, static_cast<int>(c.args.size()), c.args.data());
  held_.reset();

  EXPECT_EQ(result.type, rt::kTypeBool);
  EXPECT_EQ(result.value, static_cast<uint64_t>(c.result));
  EXPECT_EQ(support::ReadWholeFile(kFile), c.content);
  if (c.before == Before::kHardLink) {
    EXPECT_EQ(support::ReadWholeFile(kLinkTarget), kOldContent);
  }
  if (c.before == Before::kNothing) {
    EXPECT_FALSE(support::Exists(kMissingFolder));
    EXPECT_FALSE(support::Exists(kUnwritableFolder));
  }
  if (c.result == 1) {
    // Written with normal attributes: nothing read-only, hidden or system.
    EXPECT_EQ(support::Attributes(kFile) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY),
              0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, WriteToFile, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, WriteToFileClosesTheFile) {
  const auto args = Args(kFile, {rt::ByteArrayArg(kAbc.value())});
  ASSERT_EQ(rt::CallCommand(rt::WriteToFileCommand, 2, args.data()).value, 1u);
  // Closed: an open with no sharing succeeds at once.
  EXPECT_TRUE(support::HoldOpen(kFile, 0));
}

TEST_F(Commands, WriteToFileOnAFolderFails) {
  const std::string folder = kFolder + "\\a folder";
  support::CreateFolder(folder);
  const auto args = Args(folder, {rt::ByteArrayArg(kAbc.value())});
  const rt::ArgValue result = rt::CallCommand(rt::WriteToFileCommand, 2, args.data());
  EXPECT_EQ(result.value, 0u);
  EXPECT_NE(support::Attributes(folder) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  support::RemoveFolder(folder);
}

struct DeleteCase {
  const char* name;
  Before before;
  bool emptyName;
  int32_t result;
  bool remains;
};

const DeleteCase kDeleteCases[] = {
    {"AnExistingFile", Before::kFile, false, 1, false},
    {"AHardLinkGoesItsTargetStays", Before::kHardLink, false, 1, false},
    {"AMissingFile", Before::kNothing, false, 0, false},
    {"AReadOnlyFile", Before::kReadOnlyFile, false, 0, true},
    {"AFileHeldOpen", Before::kFileHeldOpen, false, 0, true},
    {"AFileHeldOpenWithDeleteSharing", Before::kFileHeldDeletable, false, 0, true},
    {"AnEmptyName", Before::kNothing, true, 0, false},
};

class DeleteFileCommand : public Commands, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteFileCommand, ResultAndWhatRemains) {
  const DeleteCase& c = GetParam();
  Prepare(c.before);

  const rt::ArgValue args[] = {rt::TextArg(c.emptyName ? "" : kFile.c_str())};
  const rt::ArgValue result = rt::CallCommand(rt::DeleteFileCommand, 1, args);
  held_.reset();

  EXPECT_EQ(result.type, rt::kTypeBool);
  EXPECT_EQ(result.value, static_cast<uint64_t>(c.result));
  EXPECT_EQ(support::ReadWholeFile(kFile).has_value(), c.remains);
  if (c.before == Before::kHardLink) {
    EXPECT_EQ(support::ReadWholeFile(kLinkTarget), kOldContent);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, DeleteFileCommand, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, DeleteFileWithoutArguments) {
  EXPECT_EQ(rt::CallCommand(rt::DeleteFileCommand, 0, nullptr).value, 0u);
}

TEST(MessageBoxStyle, TaskModalUnlessSystemModal) {
  EXPECT_EQ(rt::MessageBoxStyle(0), 0x2000u);
  EXPECT_EQ(rt::MessageBoxStyle(0x10), 0x2010u);
  EXPECT_EQ(rt::MessageBoxStyle(0x2000), 0x2000u);
  EXPECT_EQ(rt::MessageBoxStyle(0x1000), 0x1000u);
  EXPECT_EQ(rt::MessageBoxStyle(0x1024), 0x1024u);
  static_assert(rt::kSystemModalStyle == MB_SYSTEMMODAL && rt::kTaskModalStyle == MB_TASKMODAL);
}

// A disk that fills while the arrays are written: result 0, the bytes written so far stay, and
// the file is closed. Run by small_disk.sh, which passes the small disk's Unix path.
TEST(FullDisk, WriteFailsPartWay) {
  if (__argc < 2 || std::strncmp(__argv[1], "--gtest_", 8) == 0) {
    GTEST_SKIP() << "needs the small disk of small_disk.sh";
  }
  const std::string file = support::WindowsPath(__argv[1]) + "\\full.bin";
  const std::string first(16 * 1024, 'a');
  const ByteArray a(first), b(std::string(128 * 1024, 'b')), c(std::string(1024, 'c'));
  const auto args = Args(file, {rt::ByteArrayArg(a.value()), rt::ByteArrayArg(b.value()),
                                rt::ByteArrayArg(c.value())});
  const rt::ArgValue result = rt::CallCommand(rt::WriteToFileCommand, 4, args.data());
  EXPECT_EQ(result.type, rt::kTypeBool);
  EXPECT_EQ(result.value, 0u);
  const std::optional<std::string> content = support::ReadWholeFile(file);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->substr(0, first.size()), first);
  EXPECT_LT(content->size(), first.size() + 128 * 1024);
  EXPECT_TRUE(support::HoldOpen(file, 0)) << "the file was left open";
  EXPECT_TRUE(support::RemoveFile(file));
}

}  // namespace
