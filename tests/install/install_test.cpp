// The install action end to end: install_host runs it once per start, with ZIP压缩1 live, as the
// unprivileged user on the bench's drive C; this process reads and dismisses the box it ends with
// and looks at what is left on drive C.
//   install_test HOST.exe PAYLOAD_FOLDER PAYLOAD_ARCHIVE   (Unix paths)
// The product folder is the one the payload archive was packed from; the archive gives the
// entries' order.
#include <windows.h>

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/win32/files.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/install/host_arguments.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"
#include "tests/support/zip_writer.h"

namespace {

const std::string kInstallFolder = "C:\\Velmora\\";
const std::string kTempArchive = "C:\\Velmora.zip";
const std::string kPlantedFolder = "C:\\Planted\\";
// Where an attacker keeps its own archive before it renames it over the temporary archive.
const std::string kAttackersArchive = "C:\\Planted.zip";
constexpr DWORD kInstallTimeoutMs = 60000;
constexpr char kClosingText[] =
    "默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行";
// The error boxes' texts, as the install action words them.
constexpr char kArchiveNotWrittenText[] =
    "安装失败：无法在C盘根目录写入临时安装包。\r\n\r\n请以管理员身份运行安装程序，"
    "关闭正在使用已安装文件的程序，并释放C盘的磁盘空间，然后重新安装。";
constexpr char kFilesNotUnpackedText[] =
    "安装失败：无法将文件解压到C:\\Velmora。\r\n\r\n请以管理员身份运行安装程序，"
    "关闭正在使用已安装文件的程序，并释放C盘的磁盘空间，然后重新安装。";

using host_arguments::HostPath;
using host_arguments::PayloadArchive;
using host_arguments::PayloadFolder;

// The payload's files in archive order, as relative Windows paths (GBK).
std::vector<std::string> PayloadFilesInArchiveOrder() {
  std::vector<std::string> files;
  unzFile zip = unzOpen(PayloadArchive().c_str());
  if (!zip) return files;
  for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
    unz_file_info info{};
    char name[260] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      break;
    }
    std::string path = name;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::string top = "Velmora\\";
    if (path.compare(0, top.size(), top) != 0) continue;
    path.erase(0, top.size());
    if (!path.empty() && path.back() != '\\') files.push_back(path);
  }
  unzClose(zip);
  return files;
}

// C:\Velmora holds exactly the product's folders and files, byte for byte.
void ExpectInstalled() {
  const std::vector<std::string> expected = support::Tree(PayloadFolder());
  ASSERT_EQ(support::Tree(kInstallFolder), expected);
  int files = 0, inSubfolder = 0;
  for (const std::string& relative : expected) {
    if (relative.back() == '\\') continue;
    ++files;
    if (relative.find('\\') != std::string::npos) ++inSubfolder;
    EXPECT_EQ(support::ReadWholeFile(kInstallFolder + relative),
              support::ReadWholeFile(PayloadFolder() + relative))
        << relative;
    EXPECT_EQ(support::Attributes(kInstallFolder + relative) & FILE_ATTRIBUTE_READONLY, 0u);
  }
  EXPECT_EQ(files, 20);
  EXPECT_EQ(inSubfolder, 6);
}

void ExpectClosingBox(const driver::MessageBoxInfo& box) {
  EXPECT_EQ(box.title, "信息：");
  EXPECT_EQ(box.text, kClosingText);
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].id, IDOK);
  EXPECT_EQ(box.icon, nullptr);
}

void ExpectErrorBox(const driver::MessageBoxInfo& box, const char* text) {
  EXPECT_EQ(box.title, "错误");
  EXPECT_EQ(box.text, text);
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].id, IDOK);
  EXPECT_NE(box.icon, nullptr);  // the stop sign
}

// A ZIP archive that is not the payload: what someone else left at the temporary archive's path.
const std::string& PlantedArchive() {
  static const std::string archive = support::Build(
      {support::Folder("Planted/"), support::File("Planted/old.txt", "not the payload")});
  return archive;
}

// What a round under attack may end with: a normal install, or the error box with nothing
// unpacked; never anything of the planted archive.
void ExpectInstalledOrNothing(const driver::MessageBoxInfo& box) {
  EXPECT_FALSE(support::Exists(kPlantedFolder)) << "the planted archive was unpacked";
  if (box.text == kClosingText) {
    ExpectClosingBox(box);
    ExpectInstalled();
  } else {
    ExpectErrorBox(box, kFilesNotUnpackedText);
    EXPECT_FALSE(support::Exists(kInstallFolder));
  }
}

// One start of install_host: waits for its box, hands it to `whileShown`, dismisses it with OK
// and checks the host's exit code.
void RunInstall(const std::function<void(const driver::MessageBoxInfo&)>& whileShown) {
  ASSERT_FALSE(HostPath().empty()) << "install_host's path is the first argument";
  driver::Process host = driver::Process::Start(HostPath());
  ASSERT_TRUE(host.valid());
  HWND box = driver::WaitDialog(host.id(), {}, kInstallTimeoutMs);
  ASSERT_TRUE(box);
  whileShown(driver::ReadMessageBox(box));
  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  ASSERT_TRUE(host.WaitExit());
  EXPECT_EQ(host.ExitCode(), 0u);
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    support::RemoveTree(kInstallFolder);
    support::RemoveTree(kTempArchive);
    support::RemoveTree(kPlantedFolder);
    support::RemoveTree(kAttackersArchive);
  }
};

TEST_F(Install, NormalRunThenASecondOverIt) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    RunInstall([](const driver::MessageBoxInfo& box) {
      ExpectClosingBox(box);
      // The box comes after the unpacking and the removal.
      EXPECT_FALSE(support::Exists(kTempArchive));
      ExpectInstalled();
    });
    ExpectInstalled();
    EXPECT_FALSE(support::Exists(kTempArchive));
    // Spoil an installed file: the next run replaces it.
    const std::string spoiled = kInstallFolder + PayloadFilesInArchiveOrder().front();
    ASSERT_TRUE(support::WriteWholeFile(spoiled, "spoiled"));
    ASSERT_TRUE(support::SetAttributes(spoiled, FILE_ATTRIBUTE_READONLY));
  }
}

TEST_F(Install, AnOlderArchiveIsReplaced) {
  ASSERT_TRUE(support::WriteWholeFile(kTempArchive, PlantedArchive()));
  RunInstall(ExpectClosingBox);
  ExpectInstalled();
  EXPECT_FALSE(support::Exists(kTempArchive));
  EXPECT_FALSE(support::Exists(kPlantedFolder));
}

// An archive at the path that cannot be replaced is not ours: nothing is unpacked from it.
TEST_F(Install, AnArchiveThatCannotBeReplacedIsNotUnpacked) {
  constexpr DWORD kNotHeld = ~DWORD{0};
  const struct {
    const char* what;
    bool readOnly;
    DWORD heldOpenSharing;  // held by this process with this sharing, or kNotHeld
  } cases[] = {{"read-only", true, kNotHeld},
               {"held open by another program", false, FILE_SHARE_READ},
               // DeleteFile would only mark it: the name stays taken while it is held.
               {"held open with delete sharing", false, FILE_SHARE_READ | FILE_SHARE_DELETE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    ASSERT_TRUE(support::WriteWholeFile(kTempArchive, PlantedArchive()));
    if (c.readOnly) {
      ASSERT_TRUE(support::SetAttributes(kTempArchive, FILE_ATTRIBUTE_READONLY));
    }
    rt::UniqueHandle held;
    if (c.heldOpenSharing != kNotHeld) {
      held = support::HoldOpen(kTempArchive, c.heldOpenSharing);
      ASSERT_TRUE(held);
    }
    RunInstall(
        [](const driver::MessageBoxInfo& box) { ExpectErrorBox(box, kArchiveNotWrittenText); });
    held.reset();
    EXPECT_EQ(support::ReadWholeFile(kTempArchive), PlantedArchive());
    EXPECT_FALSE(support::Exists(kPlantedFolder));
    EXPECT_FALSE(support::Exists(kInstallFolder));
  }
}

// The temporary archive kept open by another program from the moment it is written (shared with
// readers, so the unpacking still works): only the removal fails, and that still counts as
// installed. Catching the archive between its writing and its removal is a race that the
// catcher, spinning on the open, nearly always wins; a lost round is run again.
TEST_F(Install, OnlyTheRemovalFailingStillCountsAsInstalled) {
  for (int round = 0; round < 5; ++round) {
    Clean();
    std::atomic<bool> stop{false};
    rt::UniqueHandle caught;
    std::thread catcher([&] {
      while (!stop && !caught) {
        caught = support::OpenFile(kTempArchive, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   OPEN_EXISTING);
      }
    });
    driver::MessageBoxInfo shown;
    RunInstall([&](const driver::MessageBoxInfo& box) { shown = box; });
    stop = true;
    catcher.join();
    if (!caught) continue;
    caught.reset();
    ExpectClosingBox(shown);
    ExpectInstalled();
    EXPECT_EQ(support::ReadWholeFile(kTempArchive), support::ReadWholeFile(PayloadArchive()));
    return;
  }
  FAIL() << "the temporary archive was never caught open";
}

// Another program renames the installation folder and its subfolder away (and back) whenever it
// can, round after round, from the click until the box. Every round ends as a normal install or
// with the error box and nothing unpacked; once a folder is held, no rename of it succeeds until
// the unpacking lets it go.
TEST_F(Install, AnAttackerNeverSteersTheUnpacking) {
  const std::string subfolder = kInstallFolder + "示例";
  const std::string renamed[][2] = {{"C:\\Velmora", "C:\\Velmora.moved"},
                                    {subfolder, subfolder + ".moved"}};
  const std::wstring from[] = {support::Wide(renamed[0][0]), support::Wide(renamed[1][0])};
  const std::wstring to[] = {support::Wide(renamed[0][1]), support::Wide(renamed[1][1])};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Clean();
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    // Per folder, the attempts in order: which were refused as held, which succeeded. A success
    // between two refusals would be a moment at which the folder was not held.
    std::vector<int> refusedAt[2], movedAt[2];
    std::thread renamer([&] {
      for (int attempt = 0; attempt < 1000000 && !stop; ++attempt) {
        for (int i = 0; i < 2; ++i) {
          if (MoveFileExW(from[i].c_str(), to[i].c_str(), 0)) {
            movedAt[i].push_back(attempt);
            MoveFileExW(to[i].c_str(), from[i].c_str(), 0);
          } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            refusedAt[i].push_back(attempt);
            ++refused;
          }
        }
      }
    });
    driver::MessageBoxInfo shown;
    RunInstall([&](const driver::MessageBoxInfo& box) { shown = box; });
    stop = true;
    renamer.join();

    const bool installed = shown.text == kClosingText;
    std::printf("round %d: %s; renames refused %d times\n", round,
                installed ? "installed" : "error box", refused.load());
    for (int i = 0; i < 2; ++i) {
      if (refusedAt[i].empty()) continue;
      for (int moved : movedAt[i]) {
        EXPECT_FALSE(moved > refusedAt[i].front() && moved < refusedAt[i].back())
            << renamed[i][0] << " renamed while held, at attempt " << moved;
      }
    }
    for (const auto& move : renamed) EXPECT_FALSE(support::Exists(move[1])) << move[1];
    ExpectInstalledOrNothing(shown);
  }
}

// An attack on the temporary archive during one install, on a thread of its own: once the
// archive is there it tries, for a few milliseconds, until it has put the planted archive at the
// path once.
class ArchiveAttacker {
 public:
  enum class Kind {
    // Renames its own archive over the temporary one, through a handle for attributes only,
    // which takes no part in sharing. Replacing a file needs it opened for DELETE access, which
    // the install's hold (from the archive's creation until after its unpacking) does not
    // share. (Windows also wants DELETE access to the renamed file, "FILE_RENAME_INFORMATION
    // structure"; Wine renames through any handle.)
    kRenameOver,
    // Opens the archive for writing, sharing everything, and writes it over once the install
    // has read it through (its last access moves past its last write; where the file system
    // keeps no access times, 2 ms later): the hold lets nobody open it for writing from its
    // creation until after the unpacking. An open that finds nobody reading is closed again at
    // once, unused: it lands only by writing while the install reads.
    kWriteWhileRead,
  };

  explicit ArchiveAttacker(Kind kind) : kind_(kind) {
    if (kind_ == Kind::kRenameOver) {
      EXPECT_TRUE(support::WriteWholeFile(kAttackersArchive, PlantedArchive()));
      own_ = support::OpenFile(kAttackersArchive, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
      EXPECT_TRUE(own_);
      const std::wstring target = L"\\??\\" + support::Wide(kTempArchive);
      rename_.assign(offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t),
                     0);
      auto* info = reinterpret_cast<FILE_RENAME_INFO*>(rename_.data());
      info->ReplaceIfExists = TRUE;
      info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
      std::memcpy(info->FileName, target.c_str(), info->FileNameLength);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~ArchiveAttacker() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    own_.reset();
  }
  bool landed() const { return landed_; }
  // Tries once the archive was there: the refused ones and the one that landed.
  int tries() const { return tries_; }

 private:
  static constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

  bool TryOnce() {
    if (kind_ == Kind::kRenameOver) {
      return SetFileInformationByHandle(own_.get(), FileRenameInfo, rename_.data(),
                                        static_cast<DWORD>(rename_.size()));
    }
    const rt::UniqueHandle file = support::OpenFile(
        kTempArchive, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
    if (!file) return false;
    // Someone reads it now exactly when an open for writing that does not share with readers
    // is refused (it is closed at once if not).
    if (support::OpenFile(kTempArchive, GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          OPEN_EXISTING) ||
        GetLastError() != ERROR_SHARING_VIOLATION) {
      return false;
    }
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 2 && !ReadThrough(file);) {
    }
    DWORD written = 0;
    return WriteFile(file.get(), PlantedArchive().data(),
                     static_cast<DWORD>(PlantedArchive().size()), &written, nullptr) &&
           SetEndOfFile(file.get());
  }

  // The file has been read since its last write (the file system keeps the last access).
  static bool ReadThrough(const rt::UniqueHandle& file) {
    FILE_BASIC_INFO basic{};
    return GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
           basic.LastAccessTime.QuadPart > basic.LastWriteTime.QuadPart;
  }

  void Run() {
    while (!stop_ && !support::Exists(kTempArchive)) {
    }
    // The unpacking follows the writing within milliseconds; later tries would only meet the
    // archive's removal.
    for (const DWORD start = GetTickCount(); !stop_ && !landed_ && GetTickCount() - start < 5;) {
      ++tries_;
      landed_ = TryOnce();
    }
  }

  const Kind kind_;
  std::atomic<bool> stop_{false}, landed_{false};
  std::atomic<int> tries_{0};
  rt::UniqueHandle own_;  // kRenameOver: the attacker's own archive, for the rename
  std::vector<char> rename_;
  std::thread thread_;
};

// Another program renames its own archive over the temporary one, or opens it to write it over,
// as soon as it is there: from its creation until after the unpacking the install's hold refuses
// both, so every round is a normal install of exactly the payload; the attacker tries in every
// round.
TEST_F(Install, AnArchiveIsNeitherReplacedNorWrittenWhileItIsHeld) {
  for (const auto kind :
       {ArchiveAttacker::Kind::kRenameOver, ArchiveAttacker::Kind::kWriteWhileRead}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(kind == ArchiveAttacker::Kind::kRenameOver ? "rename" : "write") +
                   " round " + std::to_string(round));
      Clean();
      ArchiveAttacker attacker(kind);
      driver::MessageBoxInfo shown;
      RunInstall([&](const driver::MessageBoxInfo& box) { shown = box; });
      attacker.Stop();
      EXPECT_GT(attacker.tries(), 0) << "the attacker never found the archive";
      EXPECT_FALSE(attacker.landed()) << "changed while the install held it";
      ExpectClosingBox(shown);
      ExpectInstalled();
    }
  }
}

// Run only by foreign_owner.sh, which makes C:\Velmora someone else's, world-writable.
TEST(InstallForeignOwner, FolderIsRefused) {
  {
    rt::File folder;
    ASSERT_TRUE(rt::File::OpenFolderHeld(kInstallFolder, false, &folder).ok);
    ASSERT_EQ(folder.FindOwner(), rt::Owner::kSomeoneElse);
  }
  RunInstall([](const driver::MessageBoxInfo& box) {
    ExpectErrorBox(box,
                   "安装失败：C:\\Velmora不是安装程序的文件，安装程序不能替换或保留它。\r\n\r\n"
                   "请将它移走，然后重新安装。");
  });
  EXPECT_TRUE(support::Tree(kInstallFolder).empty());
  EXPECT_FALSE(support::Exists(kTempArchive));
}

// Run only by foreign_owner.sh, which puts someone else's world-writable About.doc into the
// user's own C:\Velmora.
TEST(InstallForeignOwner, FileIsReplaced) {
  ASSERT_EQ(support::ReadWholeFile(kInstallFolder + "About.doc"), std::string("foreign\n"));
  RunInstall(ExpectClosingBox);
  ExpectInstalled();
}

// Run only with the root of drive C made unwritable from the Unix side (unwritable_root.sh).
TEST(InstallUnwritableRoot, ErrorBoxAndNothingNew) {
  ASSERT_FALSE(support::Exists(kTempArchive));
  ASSERT_FALSE(support::Exists(kInstallFolder));
  RunInstall(
      [](const driver::MessageBoxInfo& box) { ExpectErrorBox(box, kArchiveNotWrittenText); });
  EXPECT_FALSE(support::Exists(kTempArchive));
  EXPECT_FALSE(support::Exists(kInstallFolder));
}

// Run only on a drive C that holds few files and folders (small_drive_c.sh --inodes). The drive
// is filled with empty files, then they are removed one by one, a round of the install after
// each: the temporary archive and the staging folder take the first two places, so the
// unpacking runs out of room one entry later each round, until all of it fits. Each round
// before that ends with the error box, and nothing of it is left on drive C: neither the
// temporary archive nor anything unpacked.
TEST(InstallFewFiles, AnUnpackingThatFailsLeavesNoArchive) {
  const std::string filler = "C:\\filler\\";
  ASSERT_TRUE(support::CreateFolder(filler));
  std::vector<std::string> fillers;
  for (;;) {
    const std::string path = filler + std::to_string(fillers.size());
    if (!support::OpenFile(path, GENERIC_WRITE, 0, CREATE_NEW)) break;
    fillers.push_back(path);
  }
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  const std::vector<std::string> root = support::Listing("C:\\");
  // The payload's files and folders, with the product folder itself.
  const std::size_t entries = support::Tree(PayloadFolder()).size() + 1;
  std::size_t failed = 0;
  for (bool installed = false; !installed;) {
    SCOPED_TRACE("room for " + std::to_string(failed) + " entries");
    ASSERT_LE(failed, entries);
    for (std::size_t freed = failed == 0 ? 2 : 1; freed > 0; --freed) {
      ASSERT_FALSE(fillers.empty());
      ASSERT_TRUE(support::RemoveFile(fillers.back()));
      fillers.pop_back();
    }
    driver::MessageBoxInfo shown;
    RunInstall([&](const driver::MessageBoxInfo& box) { shown = box; });
    ASSERT_FALSE(support::Exists(kTempArchive));
    installed = shown.text == kClosingText;
    if (installed) {
      ExpectInstalled();
    } else {
      ExpectErrorBox(shown, kFilesNotUnpackedText);
      ASSERT_EQ(support::Listing("C:\\"), root);
      ++failed;
    }
  }
  EXPECT_EQ(failed, entries);
  EXPECT_TRUE(support::RemoveTree(filler));
  EXPECT_TRUE(support::RemoveTree(kInstallFolder));
}

}  // namespace
