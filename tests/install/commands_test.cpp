// The write-to-file and delete-file commands against real files on drive C, as the unprivileged
// test user: what each call returns and what it leaves on disk.
#include "runtime/core/commands.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kFolder = "C:\\commands-test";
const std::string kFile = kFolder + "\\out.bin";
const std::string kLinkTarget = kFolder + "\\target.bin";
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

std::optional<std::string> ReadFile(const std::string& path) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(h);
  return content;
}

void WriteFile(const std::string& path, const std::string& content) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(written, content.size());
}

void Remove(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

// What is at the command's file name before the call.
enum class Before { kNothing, kFile, kReadOnlyFile, kFileHeldOpen, kFileHeldDeletable, kHardLink };

// Holds the file open (with no sharing, unless told) for as long as it lives.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path, DWORD share = 0)
      : h_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA(kFolder.c_str(), nullptr);
    Remove(kFile);
    Remove(kLinkTarget);
  }
  void TearDown() override {
    Remove(kFile);
    Remove(kLinkTarget);
  }

  void Prepare(Before before) {
    switch (before) {
      case Before::kNothing: return;
      case Before::kFile:
      case Before::kFileHeldOpen:
      case Before::kFileHeldDeletable: WriteFile(kFile, kOldContent); return;
      case Before::kReadOnlyFile:
        WriteFile(kFile, kOldContent);
        ASSERT_TRUE(SetFileAttributesA(kFile.c_str(), FILE_ATTRIBUTE_READONLY));
        return;
      case Before::kHardLink:
        WriteFile(kLinkTarget, kOldContent);
        ASSERT_TRUE(CreateHardLinkA(kFile.c_str(), kLinkTarget.c_str(), nullptr)) << GetLastError();
        return;
    }
  }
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

TEST_F(Commands, WriteToFile) {
  const std::string missingFolder = "C:\\no such folder\\out.bin";
  const std::string unwritableFolder = "Z:\\usr\\velmora-commands-test.bin";  // root's /usr
  const struct {
    const char* what;
    Before before;
    std::vector<rt::ArgValue> args;
    int32_t result;
    std::optional<std::string> content;  // of kFile afterwards; nullopt: no file
  } cases[] = {
      {"one array into a new file", Before::kNothing, Args(kFile, {rt::ByteArrayArg(kAbc.value())}),
       1, "abc"},
      {"several arrays in argument order", Before::kNothing,
       Args(kFile, {rt::ByteArrayArg(kAbc.value()), rt::ByteArrayArg(kDefgh.value()),
                    rt::ByteArrayArg(kAbc.value())}),
       1, std::string("abcde\0fghabc", 12)},
      {"empty, negative, null and omitted arrays are skipped", Before::kNothing,
       Args(kFile, {rt::ByteArrayArg(kEmpty.value()), rt::ByteArrayArg(kAbc.value()), kNullArray,
                    rt::ByteArrayArg(kNegative.value()), rt::OmittedArg(),
                    rt::ByteArrayArg(kDefgh.value())}),
       1, std::string("abcde\0fgh", 9)},
      {"no arrays: an empty file", Before::kNothing, Args(kFile, {}), 1, ""},
      {"an existing file is replaced", Before::kFile, Args(kFile, {rt::ByteArrayArg(kAbc.value())}),
       1, "abc"},
      {"a planted hard link is replaced, its target kept", Before::kHardLink,
       Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 1, "abc"},
      {"a read-only file stays untouched", Before::kReadOnlyFile,
       Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
      {"a file held open stays untouched", Before::kFileHeldOpen,
       Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
      // DeleteFile would succeed as a pending delete, and the file would go with its holder.
      {"a file held open with delete sharing stays untouched", Before::kFileHeldDeletable,
       Args(kFile, {rt::ByteArrayArg(kAbc.value())}), 0, kOldContent},
      {"an argument that is no byte array fails the call", Before::kFile,
       Args(kFile, {rt::ByteArrayArg(kAbc.value()), rt::IntArg(5)}), 0, kOldContent},
      {"no arguments at all", Before::kNothing, {}, 0, std::nullopt},
      {"an empty name", Before::kNothing, Args("", {rt::ByteArrayArg(kAbc.value())}), 0,
       std::nullopt},
      {"a name that is no text",
       Before::kNothing,
       {rt::IntArg(0), rt::ByteArrayArg(kAbc.value())},
       0,
       std::nullopt},
      {"a missing folder", Before::kNothing, Args(missingFolder, {rt::ByteArrayArg(kAbc.value())}),
       0, std::nullopt},
      {"a folder the user cannot write", Before::kNothing,
       Args(unwritableFolder, {rt::ByteArrayArg(kAbc.value())}), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Prepare(c.before);
    std::unique_ptr<HeldOpen> held;
    if (c.before == Before::kFileHeldOpen) {
      held = std::make_unique<HeldOpen>(kFile);
      ASSERT_TRUE(held->ok());
    } else if (c.before == Before::kFileHeldDeletable) {
      held =
          std::make_unique<HeldOpen>(kFile, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      ASSERT_TRUE(held->ok());
    }

    const rt::ArgValue result =
        rt::CallCommand(rt::WriteToFileCommand, static_cast<int>(c.args.size()), c.args.data());
    held.reset();

    EXPECT_EQ(result.type, rt::kTypeBool);
    EXPECT_EQ(result.value, static_cast<uint64_t>(c.result));
    EXPECT_EQ(ReadFile(kFile), c.content);
    if (c.before == Before::kHardLink) {
      EXPECT_EQ(ReadFile(kLinkTarget), kOldContent);
    }
    if (c.before == Before::kNothing) {
      EXPECT_EQ(GetFileAttributesA(missingFolder.c_str()), INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetFileAttributesA(unwritableFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    if (c.result == 1) {
      // Written with normal attributes: nothing read-only, hidden or system.
      const DWORD attributes = GetFileAttributesA(kFile.c_str());
      EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY),
                0u);
    }
    TearDown();
  }
}

TEST_F(Commands, WriteToFileClosesTheFile) {
  const auto args = Args(kFile, {rt::ByteArrayArg(kAbc.value())});
  ASSERT_EQ(rt::CallCommand(rt::WriteToFileCommand, 2, args.data()).value, 1u);
  // Closed: an open with no sharing succeeds at once.
  HeldOpen again(kFile);
  EXPECT_TRUE(again.ok());
}

TEST_F(Commands, WriteToFileOnAFolderFails) {
  const std::string folder = kFolder + "\\a folder";
  CreateDirectoryA(folder.c_str(), nullptr);
  const auto args = Args(folder, {rt::ByteArrayArg(kAbc.value())});
  const rt::ArgValue result = rt::CallCommand(rt::WriteToFileCommand, 2, args.data());
  EXPECT_EQ(result.value, 0u);
  EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  RemoveDirectoryA(folder.c_str());
}

TEST_F(Commands, DeleteFileCommand) {
  const struct {
    const char* what;
    Before before;
    bool emptyName;
    int32_t result;
    bool remains;
  } cases[] = {
      {"an existing file", Before::kFile, false, 1, false},
      {"a hard link: the link goes, its target stays", Before::kHardLink, false, 1, false},
      {"a missing file", Before::kNothing, false, 0, false},
      {"a read-only file", Before::kReadOnlyFile, false, 0, true},
      {"a file held open", Before::kFileHeldOpen, false, 0, true},
      {"a file held open with delete sharing", Before::kFileHeldDeletable, false, 0, true},
      {"an empty name", Before::kNothing, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Prepare(c.before);
    std::unique_ptr<HeldOpen> held;
    if (c.before == Before::kFileHeldOpen) {
      held = std::make_unique<HeldOpen>(kFile);
      ASSERT_TRUE(held->ok());
    } else if (c.before == Before::kFileHeldDeletable) {
      held =
          std::make_unique<HeldOpen>(kFile, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      ASSERT_TRUE(held->ok());
    }

    const rt::ArgValue args[] = {rt::TextArg(c.emptyName ? "" : kFile.c_str())};
    const rt::ArgValue result = rt::CallCommand(rt::DeleteFileCommand, 1, args);
    held.reset();

    EXPECT_EQ(result.type, rt::kTypeBool);
    EXPECT_EQ(result.value, static_cast<uint64_t>(c.result));
    EXPECT_EQ(ReadFile(kFile).has_value(), c.remains);
    if (c.before == Before::kHardLink) {
      EXPECT_EQ(ReadFile(kLinkTarget), kOldContent);
    }
    TearDown();
  }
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
  std::string folder = __argv[1];
  std::replace(folder.begin(), folder.end(), '/', '\\');
  const std::string file = "Z:" + folder + "\\full.bin";
  const std::string first(16 * 1024, 'a');
  const ByteArray a(first), b(std::string(128 * 1024, 'b')), c(std::string(1024, 'c'));
  const auto args = Args(file, {rt::ByteArrayArg(a.value()), rt::ByteArrayArg(b.value()),
                                rt::ByteArrayArg(c.value())});
  const rt::ArgValue result = rt::CallCommand(rt::WriteToFileCommand, 4, args.data());
  EXPECT_EQ(result.type, rt::kTypeBool);
  EXPECT_EQ(result.value, 0u);
  const std::optional<std::string> content = ReadFile(file);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->substr(0, first.size()), first);
  EXPECT_LT(content->size(), first.size() + 128 * 1024);
  EXPECT_TRUE(HeldOpen(file).ok()) << "the file was left open";
  EXPECT_TRUE(DeleteFileA(file.c_str()));
}

}  // namespace
