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
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/zip_writer.h"

namespace {

const std::string kInstallFolder = "C:\\Velmora\\";
const std::string kTempArchive = "C:\\Velmora.zip";
const std::string kPlantedFolder = "C:\\Planted\\";
constexpr DWORD kInstallTimeoutMs = 60000;
// The error boxes' texts, as the install action words them.
constexpr char kArchiveNotWrittenText[] =
    "安装失败：无法在C盘根目录写入临时安装包。\r\n\r\n请以管理员身份运行安装程序，"
    "关闭正在使用已安装文件的程序，并释放C盘的磁盘空间，然后重新安装。";
constexpr char kFilesNotUnpackedText[] =
    "安装失败：无法将文件解压到C:\\Velmora。\r\n\r\n请以管理员身份运行安装程序，"
    "关闭正在使用已安装文件的程序，并释放C盘的磁盘空间，然后重新安装。";

std::string Argument(size_t i) {
  const std::vector<std::string> args = driver::ProgramArguments();
  return i < args.size() ? support::WindowsPath(args[i]) : std::string();
}
std::string HostPath() { return Argument(0); }
std::string PayloadFolder() { return Argument(1) + "\\"; }
std::string PayloadArchive() { return Argument(2); }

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
  EXPECT_EQ(box.text, "默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行");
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
  const struct {
    const char* what;
    bool readOnly;
    bool heldOpen;  // by this process, shared with readers only
  } cases[] = {{"read-only", true, false}, {"held open by another program", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    ASSERT_TRUE(support::WriteWholeFile(kTempArchive, PlantedArchive()));
    if (c.readOnly) {
      ASSERT_TRUE(support::SetAttributes(kTempArchive, FILE_ATTRIBUTE_READONLY));
    }
    rt::UniqueHandle held;
    if (c.heldOpen) {
      held = support::HoldOpen(kTempArchive, FILE_SHARE_READ);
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

// A file of the installation in use: the unpacking stops at it; the entries before it are
// written again, the ones after it are not reached; the temporary archive is removed.
TEST_F(Install, AnInstalledFileInUseStopsTheUnpacking) {
  RunInstall(ExpectClosingBox);
  ExpectInstalled();
  const std::vector<std::string> files = PayloadFilesInArchiveOrder();
  ASSERT_EQ(files.size(), 20u);
  const size_t held = 7;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i != held) {
      ASSERT_TRUE(support::WriteWholeFile(kInstallFolder + files[i], "stale"));
    }
  }
  {
    const rt::UniqueHandle inUse = support::HoldOpen(kInstallFolder + files[held], 0);
    ASSERT_TRUE(inUse);
    RunInstall([](const driver::MessageBoxInfo& box) {
      ExpectErrorBox(box, kFilesNotUnpackedText);
      EXPECT_FALSE(support::Exists(kTempArchive));
    });
  }
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const std::optional<std::string> now = support::ReadWholeFile(kInstallFolder + files[i]);
    if (i <= held) {
      EXPECT_EQ(now, support::ReadWholeFile(PayloadFolder() + files[i]));
    } else {
      EXPECT_EQ(now, std::string("stale"));
    }
  }
  EXPECT_FALSE(support::Exists(kTempArchive));

  // Once the file is free again, a further run installs everything.
  RunInstall(ExpectClosingBox);
  ExpectInstalled();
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

// Run only with the root of drive C made unwritable from the Unix side (unwritable_root.sh).
TEST(InstallUnwritableRoot, ErrorBoxAndNothingNew) {
  ASSERT_FALSE(support::Exists(kTempArchive));
  ASSERT_FALSE(support::Exists(kInstallFolder));
  RunInstall(
      [](const driver::MessageBoxInfo& box) { ExpectErrorBox(box, kArchiveNotWrittenText); });
  EXPECT_FALSE(support::Exists(kTempArchive));
  EXPECT_FALSE(support::Exists(kInstallFolder));
}

}  // namespace
