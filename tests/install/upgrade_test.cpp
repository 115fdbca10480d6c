// Installing over an existing C:\Velmora, end to end: install_host runs the install action once
// per start, as the unprivileged user on the bench's drive C; this process makes the situation,
// reads the box the run ends with and compares what drive C holds afterwards, file by file.
//   upgrade_test HOST.exe PAYLOAD_FOLDER PAYLOAD_ARCHIVE   (Unix paths)
// The old installation is the payload with its documents and sources marked, so that an old file
// and a new one differ; its programs stay real, so that they can run.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/files.h"
#include "runtime/win32/handles.h"
#include "runtime/win32/security.h"
#include "tests/driver/driver.h"
#include "tests/install/host_arguments.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {

const std::string kRoot = "C:\\";
const std::string kInstall = "C:\\Velmora";
const std::string kInstallFolder = kInstall + "\\";
const std::string kTempArchive = "C:\\Velmora.zip";
// Names of the form the installer gives its staging and aside folders (it draws its own).
const std::string kStaging = "C:\\Velmora~new-0123456789abcdef0123456789abcdef";
const std::string kAside = "C:\\Velmora~old-0123456789ABCDEF0123456789abcdef";
constexpr DWORD kInstallTimeoutMs = 60000;
constexpr char kClosingText[] =
    "默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行";

std::string InUseText(const std::string& path) {
  return "安装失败：" + path + "正被其他程序使用。\r\n\r\n请关闭使用它的程序，然后重新安装。";
}
std::string InTheWayText(const std::string& path) {
  return "安装失败：" + path +
         "不是安装程序的文件，安装程序不能替换或保留它。\r\n\r\n请将它移走，然后重新安装。";
}

std::string DiskFullText(uint64_t megabytes) {
  return "安装失败：C盘的可用空间不足，安装需要" + std::to_string(megabytes) +
         " MB可用空间。\r\n\r\n请释放C盘的磁盘空间，然后重新安装。";
}

using host_arguments::HostPath;
using host_arguments::PayloadArchive;
using host_arguments::PayloadFolder;

// Everything below `folder`: relative path -> content (a folder: nothing).
using Snapshot = std::map<std::string, std::optional<std::string>>;
Snapshot Take(const std::string& folder) {
  Snapshot snapshot;
  for (const std::string& relative : support::Tree(folder)) {
    snapshot[relative] =
        relative.back() == '\\' ? std::nullopt : support::ReadWholeFile(folder + relative);
  }
  return snapshot;
}

bool IsProgram(const std::string& relative) {
  const std::string ext = relative.substr(relative.size() > 4 ? relative.size() - 4 : 0);
  return ext == ".exe" || ext == ".dll";
}

// The payload written at `folder` (made), its documents and sources marked when `marked`; only
// the first `limit` files (a partly written tree).
void WriteTree(const std::string& folder, bool marked, size_t limit = SIZE_MAX) {
  ASSERT_TRUE(support::CreateFolder(folder) || support::Exists(folder)) << folder;
  size_t written = 0;
  for (const auto& [relative, content] : Take(PayloadFolder())) {
    if (!content) {
      ASSERT_TRUE(support::CreateFolder(folder + relative)) << relative;
    } else if (written++ < limit) {
      const std::string bytes = marked && !IsProgram(relative) ? "old " + relative : *content;
      ASSERT_TRUE(support::WriteWholeFile(folder + relative, bytes)) << relative;
      // A user may have made a file read-only; it goes all the same.
      if (marked && relative == "Template.cpp") {
        ASSERT_TRUE(support::SetAttributes(folder + relative, FILE_ATTRIBUTE_READONLY));
      }
    }
  }
}

// What the user keeps in the installation: a file of its own and a folder of its own.
const Snapshot kUserFiles = {{"笔记.txt", std::string("mine")},
                             {"示例\\我的\\", std::nullopt},
                             {"示例\\我的\\07_练习.cpp", std::string("int main() {}")}};
void WriteUserFiles(const std::string& folder) {
  for (const auto& [relative, content] : kUserFiles) {
    if (content) {
      ASSERT_TRUE(support::WriteWholeFile(folder + relative, *content)) << relative;
    } else {
      ASSERT_TRUE(support::CreateFolder(folder + relative)) << relative;
    }
  }
}

// C:\Velmora holds exactly the payload and `extra`; nothing else of the installer's is left on C.
void ExpectInstalled(const Snapshot& extra = {}) {
  Snapshot expected = Take(PayloadFolder());
  expected.insert(extra.begin(), extra.end());
  EXPECT_EQ(Take(kInstallFolder), expected);
  for (const std::string& relative : support::Tree(kInstallFolder)) {
    EXPECT_EQ(support::Attributes(kInstallFolder + relative) & FILE_ATTRIBUTE_READONLY, 0u);
  }
}

void ExpectNoLeftovers() {
  for (const std::string& name : support::Listing(kRoot)) {
    EXPECT_NE(name.rfind("Velmora~", 0), 0u) << name;
    EXPECT_NE(name, "Velmora.zip");
  }
}

// The box a started install ends with, after it was dismissed with OK, and its icon. With a
// `screenshot` name, the box is also kept as a picture in the bench's screenshot folder.
std::pair<driver::MessageBoxInfo, UINT> BoxOf(driver::Process& host,
                                              const std::string& screenshot = {}) {
  HWND box = driver::WaitDialog(host.id(), {}, kInstallTimeoutMs);
  if (!box) return {};
  const driver::MessageBoxInfo info = driver::ReadMessageBox(box);
  const UINT icon = info.has_icon ? driver::MessageBoxIcon(info) : 0;  // drawn by now
  if (!screenshot.empty()) {
    EXPECT_TRUE(driver::CaptureWindow(box).SaveBmp(driver::ScreenshotPath(screenshot + ".bmp")));
  }
  EXPECT_TRUE(driver::Dismiss(box, IDOK));
  EXPECT_TRUE(host.WaitExit());
  return {info, icon};
}

std::pair<std::string, std::string> TitleAndText(
    const std::pair<driver::MessageBoxInfo, UINT>& box) {
  return {box.first.title, box.first.text};
}

// One start of install_host: its box's title and text (a picture kept as BoxOf keeps it shows
// the stop icon).
std::pair<std::string, std::string> RunInstall(const std::string& screenshot = {}) {
  driver::Process host = driver::Process::Start(HostPath());
  EXPECT_TRUE(host.valid());
  const auto [info, icon] = BoxOf(host, screenshot);
  if (!screenshot.empty()) EXPECT_EQ(icon, static_cast<UINT>(MB_ICONHAND));
  return {info.title, info.text};
}

void ExpectClosingBox(const std::pair<std::string, std::string>& box) {
  EXPECT_EQ(box.first, "信息：");
  EXPECT_EQ(box.second, kClosingText);
}

class Upgrade : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (const std::string& name : support::Listing(kRoot)) {
      if (name.rfind("Velmora", 0) == 0) support::RemoveTree(kRoot + name);
    }
  }
  // The last release's installation, with what the user keeps in it.
  static void InstallOld() {
    WriteTree(kInstallFolder, true);
    WriteUserFiles(kInstallFolder);
  }
};

// Whatever holds the cause of a fault; the cause is gone when it is destroyed.
using Holder = std::shared_ptr<void>;

template <typename T>
Holder Hold(T value) {
  return std::make_shared<T>(std::move(value));
}

Holder HoldFolderOpen(const std::string& folder) {
  // As a shell does with its current folder: listed, shared with readers and writers.
  rt::UniqueHandle held(rt::NullIfInvalid(
      CreateFileW(support::Wide(folder).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  EXPECT_TRUE(held) << folder;
  return Hold(std::move(held));
}

// Each fault over an existing installation: the box names the cause and the installation stays
// exactly as it was; with the cause gone, a second click installs the payload, keeping the
// user's own files.
TEST_F(Upgrade, EachFaultLeavesTheInstallationAsItWas) {
  const struct {
    const char* what;
    std::function<Holder()> cause;
    std::string text;
    const char* screenshot;
  } faults[] = {
      {"the product's launcher running",
       [] {
         driver::Process launcher = driver::Process::Start(kInstallFolder + "Launcher.exe");
         EXPECT_TRUE(driver::WaitWindow(launcher.id(), {}));
         return Hold(std::move(launcher));  // ended when the holder goes
       },
       InUseText(kInstallFolder + "Launcher.exe"), "upgrade_in_use"},
      {"a document open in another program",
       [] { return Hold(support::HoldOpen(kInstallFolder + "Tutorial.doc", FILE_SHARE_READ)); },
       InUseText(kInstallFolder + "Tutorial.doc"), ""},
      // Windows refuses to rename a folder below which a handle is open; Wine does not.
      {"the examples folder open in a shell",
       [] { return HoldFolderOpen(kInstallFolder + "示例"); }, InUseText(kInstallFolder + "示例"),
       ""},
      {"the installation folder open in a shell", [] { return HoldFolderOpen(kInstallFolder); },
       InUseText(kInstall), ""},
      {"a folder where a file of the payload belongs",
       [] {
         EXPECT_TRUE(support::RemoveFile(kInstallFolder + "Text.dll"));
         EXPECT_TRUE(support::CreateFolder(kInstallFolder + "Text.dll"));
         return Holder(nullptr, [](void*) { support::RemoveTree(kInstallFolder + "Text.dll"); });
       },
       InTheWayText(kInstallFolder + "Text.dll"), "upgrade_in_the_way"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    Clean();
    InstallOld();
    Holder cause = fault.cause();
    const Snapshot before = Take(kInstallFolder);
    const auto box = RunInstall(fault.screenshot);
    EXPECT_EQ(box.first, "错误");
    EXPECT_EQ(box.second, fault.text);
    EXPECT_EQ(Take(kInstallFolder), before);
    ExpectNoLeftovers();

    cause.reset();
    ExpectClosingBox(RunInstall());
    ExpectInstalled(kUserFiles);
    ExpectNoLeftovers();
  }
}

// What a killed run leaves, at each point where it can be killed: the next run gives exactly the
// payload, with the user's files, and removes the rest.
TEST_F(Upgrade, TheNextRunCompletesAKilledOne) {
  const struct {
    const char* what;
    std::function<void()> left;
  } points[] = {
      {"while unpacking",
       [] {
         InstallOld();
         ASSERT_TRUE(support::CreateFolder(kStaging));
         WriteTree(kStaging + "\\Velmora\\", false, 3);
       }},
      {"after the old installation was renamed aside",
       [] {
         WriteTree(kAside + "\\", true);
         WriteUserFiles(kAside + "\\");
         ASSERT_TRUE(support::CreateFolder(kStaging));
         WriteTree(kStaging + "\\Velmora\\", false);
       }},
      {"after the new installation was renamed into place",
       [] {
         WriteTree(kAside + "\\", true);
         WriteUserFiles(kAside + "\\");
         ASSERT_TRUE(support::CreateFolder(kStaging));
         WriteTree(kInstallFolder, false);
       }},
      {"while the old installation was removed",
       [] {
         ASSERT_TRUE(support::CreateFolder(kAside));
         ASSERT_TRUE(support::WriteWholeFile(kAside + "\\Maths.dll", "old"));
         WriteTree(kInstallFolder, false);
         WriteUserFiles(kInstallFolder);
       }},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(point.what);
    Clean();
    point.left();
    ExpectClosingBox(RunInstall());
    ExpectInstalled(kUserFiles);
    ExpectNoLeftovers();
  }
}

// ---- Installs stopped at a point the test names (install_host's test build) ----

constexpr wchar_t kReachedEvent[] = L"VelmoraInstallHost.Reached";
constexpr wchar_t kGoEvent[] = L"VelmoraInstallHost.Go";

// An install started to stop at each of `points` (comma-separated) in turn.
class PausedInstall {
 public:
  explicit PausedInstall(const std::string& points)
      : reached_(CreateEventW(nullptr, FALSE, FALSE, kReachedEvent)),
        go_(CreateEventW(nullptr, FALSE, FALSE, kGoEvent)) {
    EXPECT_TRUE(reached_ && go_);
    const std::string host = HostPath();
    host_ = driver::Process::Start(host.substr(0, host.rfind('\\') + 1) + "install_host_paused.exe",
                                   {"--pause-at", points});
    EXPECT_TRUE(host_.valid());
  }
  // Waits until it stands at its next point: false (and a failure) when it ended first.
  bool Reached() {
    const HANDLE either[] = {reached_.get(), host_.handle()};
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, kInstallTimeoutMs);
    EXPECT_EQ(woke, WAIT_OBJECT_0) << "the install did not reach its point";
    return woke == WAIT_OBJECT_0;
  }
  void Go() { EXPECT_TRUE(SetEvent(go_.get())); }
  driver::Process& host() { return host_; }

 private:
  rt::UniqueHandle reached_;
  rt::UniqueHandle go_;
  driver::Process host_;
};

// The installer's folders beside the installation ("C:\\Velmora~..."), by full path.
std::vector<std::string> OwnFolders() {
  std::vector<std::string> found;
  for (std::string name : support::Listing(kRoot)) {
    if (name.rfind("Velmora~", 0) != 0) continue;
    if (name.back() == '\\') name.pop_back();
    found.push_back(kRoot + name);
  }
  return found;
}

// The installer itself ended from outside while it unpacks (stopped there, some of the payload
// written): the next run completes it.
TEST_F(Upgrade, TheInstallerKilledWhileItUnpacks) {
  InstallOld();
  const Snapshot before = Take(kInstallFolder);
  {
    PausedInstall install("unpacking");
    ASSERT_TRUE(install.Reached());
    const std::vector<std::string> staging = OwnFolders();
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_FALSE(Take(staging[0] + "\\Velmora\\").empty());
    install.host().Terminate();
  }
  EXPECT_EQ(Take(kInstallFolder), before);
  ExpectClosingBox(RunInstall());
  ExpectInstalled(kUserFiles);
  ExpectNoLeftovers();
}

// The staging folder is made with the program folder's protection, not the root's inherited one.
// Wine keeps no descriptor, but the DACL it reports for a new folder follows the Unix mode it
// gave it from the descriptor asked for: compared with folders made with each, the staging
// folder reads back as the protected one (on Windows, as the descriptor itself).
TEST_F(Upgrade, TheStagingFolderIsProtectedFromItsCreation) {
  const auto daclOf = [](const std::string& folder) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    EXPECT_EQ(
        GetNamedSecurityInfoW(support::Wide(folder).c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr, &raw),
        static_cast<DWORD>(ERROR_SUCCESS));
    const rt::UniqueLocal sd(raw);
    wchar_t* text = nullptr;
    if (!raw || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                    raw, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
      return std::wstring();
    }
    const rt::UniqueLocal owner(text);
    return std::wstring(text);
  };
  const std::string protectedFolder = "C:\\Velmora-protected",
                    inheritedFolder = "C:\\Velmora-inherited";
  ASSERT_TRUE(rt::CreateFolder(protectedFolder, rt::Protection::kProgramFolder).ok);
  ASSERT_TRUE(rt::CreateFolder(inheritedFolder, rt::Protection::kInherited).ok);
  const std::wstring asProtected = daclOf(protectedFolder), asInherited = daclOf(inheritedFolder);
  ASSERT_NE(asProtected, asInherited);
  support::RemoveTree(protectedFolder);
  support::RemoveTree(inheritedFolder);

  PausedInstall install("unpacking");
  ASSERT_TRUE(install.Reached());
  const std::vector<std::string> staging = OwnFolders();
  ASSERT_EQ(staging.size(), 1u);
  EXPECT_EQ(daclOf(staging[0]), asProtected);
  install.Go();
  ExpectClosingBox(TitleAndText(BoxOf(install.host())));
}

// The installer's own folders in C:\\ against what others put there. Any user may make folders
// in the root, so names nobody can guess are drawn for every run, and only a folder of exactly
// that form is ever looked at again; the names of earlier installers, and near forms, are
// someone else's.
TEST_F(Upgrade, NamesTakenAheadBlockNothing) {
  InstallOld();
  std::vector<std::string> files, folders;
  for (int serial = 0; serial < 16; ++serial) {
    files.push_back("Velmora~new-" + std::to_string(serial));
    folders.push_back("Velmora~old-" + std::to_string(serial) + "\\");
  }
  folders.push_back(kAside.substr(3) + "0\\");      // one digit too many
  folders.push_back(kAside.substr(3, 43) + "g\\");  // not hex
  std::map<std::string, Snapshot> before;
  for (const std::string& name : files) ASSERT_TRUE(support::WriteWholeFile(kRoot + name, "taken"));
  for (const std::string& name : folders) {
    ASSERT_TRUE(support::CreateFolder(kRoot + name));
    ASSERT_TRUE(support::WriteWholeFile(kRoot + name + "version.dll", name));
    before[name] = Take(kRoot + name);
  }
  ExpectClosingBox(RunInstall());
  ExpectInstalled(kUserFiles);
  std::vector<std::string> taken = files, left;
  taken.insert(taken.end(), folders.begin(), folders.end());
  std::sort(taken.begin(), taken.end());
  for (const std::string& name : support::Listing(kRoot)) {
    if (name.rfind("Velmora~", 0) == 0) left.push_back(name);
  }
  EXPECT_EQ(left, taken);  // everything taken ahead, nothing of the installer's
  for (const auto& [name, snapshot] : before) EXPECT_EQ(Take(kRoot + name), snapshot) << name;
  for (const std::string& name : files) {
    EXPECT_EQ(support::ReadWholeFile(kRoot + name), std::string("taken"));
  }
}

// A file with a second name in the old installation: no name of the installer's, so it stops the
// install before anything changes, whether the payload has its name or not (carried over, it would
// bring the other name's data into the new tree; removed, its read-only attribute would be
// cleared for the other name too).
TEST_F(Upgrade, AFileWithASecondNameIsNamed) {
  const std::string outside = kRoot + "Velmora outside.txt";
  for (const char* relative : {"Tutorial.doc", "笔记.txt"}) {
    SCOPED_TRACE(relative);
    Clean();
    InstallOld();
    ASSERT_TRUE(support::WriteWholeFile(outside, "outside"));
    ASSERT_TRUE(support::SetAttributes(outside, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(support::RemoveFile(kInstallFolder + relative));
    ASSERT_TRUE(support::MakeHardLink(kInstallFolder + relative, outside));
    const Snapshot before = Take(kInstallFolder);
    const auto box = RunInstall();
    EXPECT_EQ(box.first, "错误");
    EXPECT_EQ(box.second, InTheWayText(kInstallFolder + relative));
    EXPECT_EQ(Take(kInstallFolder), before);
    EXPECT_NE(support::Attributes(outside) & FILE_ATTRIBUTE_READONLY, 0u);
    ExpectNoLeftovers();
  }
}

// A killed run's staging folder is removed entry by entry, each looked at as it goes: a file with
// a second name stays, with the folders that lead to it, and the other name's read-only attribute
// is not touched.
TEST_F(Upgrade, ALeftoverIsRemovedOnlyAsFarAsItIsOurs) {
  const std::string outside = kRoot + "Velmora outside.txt";
  ASSERT_TRUE(support::WriteWholeFile(outside, "outside"));
  ASSERT_TRUE(support::SetAttributes(outside, FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(support::CreateFolder(kStaging));
  WriteTree(kStaging + "\\Velmora\\", false, 3);
  ASSERT_TRUE(support::MakeHardLink(kStaging + "\\Velmora\\示例\\linked.txt", outside));
  ExpectClosingBox(RunInstall());
  ExpectInstalled();
  EXPECT_EQ(
      support::Tree(kStaging + "\\"),
      (std::vector<std::string>{"Velmora\\", "Velmora\\示例\\", "Velmora\\示例\\linked.txt"}));
  EXPECT_NE(support::Attributes(outside) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(support::ReadWholeFile(outside), std::string("outside"));
}

constexpr char kAnotherInstallText[] = "另一个安装程序正在安装Velmora，请等它完成后再试。";
const std::string kGuardName = "Global\\VelmoraSetup.Install";

// A second installer clicked while the first installs (held in mid-unpacking) says so and
// changes nothing: not the installation, not the first's staging folder or archive; the first
// then completes.
TEST_F(Upgrade, ASecondInstallerChangesNothingWhileOneInstalls) {
  InstallOld();
  const Snapshot before = Take(kInstallFolder);
  PausedInstall first("unpacking");
  ASSERT_TRUE(first.Reached());
  const std::vector<std::string> root = support::Listing(kRoot);
  const std::vector<std::string> staging = OwnFolders();
  ASSERT_EQ(staging.size(), 1u);
  const Snapshot staged = Take(staging[0] + "\\");
  const std::optional<std::string> archive = support::ReadWholeFile(kTempArchive);
  {
    // The guard as the first made it (Wine keeps the descriptors of kernel objects).
    const rt::UniqueHandle guard(
        OpenMutexW(READ_CONTROL, FALSE, support::Wide(kGuardName).c_str()));
    ASSERT_TRUE(guard);
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_EQ(GetSecurityInfo(guard.get(), SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &raw),
              static_cast<DWORD>(ERROR_SUCCESS));
    const rt::UniqueLocal sd(raw);
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        raw, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
        nullptr));
    const rt::UniqueLocal owner(text);
    EXPECT_EQ(std::wstring(text), L"O:BAD:P(A;;0x1f0001;;;SY)(A;;0x1f0001;;;BA)");
  }

  driver::Process second = driver::Process::Start(HostPath());
  const auto [box, icon] = BoxOf(second, "second_installer");
  EXPECT_EQ(box.title, "错误");
  EXPECT_EQ(box.text, kAnotherInstallText);
  EXPECT_EQ(icon, static_cast<UINT>(MB_ICONHAND));
  EXPECT_EQ(second.ExitCode(), std::optional<DWORD>(0));
  EXPECT_EQ(Take(kInstallFolder), before);
  EXPECT_EQ(support::Listing(kRoot), root);
  EXPECT_EQ(Take(staging[0] + "\\"), staged);
  EXPECT_EQ(support::ReadWholeFile(kTempArchive), archive);

  first.Go();
  ExpectClosingBox(TitleAndText(BoxOf(first.host())));
  ExpectInstalled(kUserFiles);
  ExpectNoLeftovers();
}

// The guard's name taken ahead by someone else (Wine keeps and enforces the descriptors of
// kernel objects, and lets an owner be named): only an object that Administrators own, as every
// install makes it, counts as an install that runs; a squatter stops nothing.
TEST_F(Upgrade, TheGuardsNameTakenAheadStopsNoInstall) {
  const struct {
    const char* what;
    const wchar_t* sddl;
    bool busy;
  } cases[] = {
      {"as an install makes it", L"O:BAD:P(A;;0x1f0001;;;SY)(A;;0x1f0001;;;BA)", true},
      {"by a user, open to everyone", L"O:S-1-5-21-1-2-3-1001D:(A;;0x1f0001;;;WD)", false},
      {"by a user, closed to administrators",
       L"O:S-1-5-21-1-2-3-1001D:P(A;;0x1f0001;;;S-1-5-21-1-2-3-1001)", false},
      {"by the installing user unelevated", L"D:(A;;0x1f0001;;;WD)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    InstallOld();
    const Snapshot before = Take(kInstallFolder);
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &raw,
                                                                     nullptr));
    const rt::UniqueLocal sd(raw);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, raw, FALSE};
    const rt::UniqueHandle squatter(
        CreateMutexW(&attributes, FALSE, support::Wide(kGuardName).c_str()));
    ASSERT_TRUE(squatter);
    ASSERT_EQ(GetLastError(), 0u);
    const auto box = RunInstall();
    if (c.busy) {
      EXPECT_EQ(box.first, "错误");
      EXPECT_EQ(box.second, kAnotherInstallText);
      EXPECT_EQ(Take(kInstallFolder), before);
    } else {
      ExpectClosingBox(box);
      ExpectInstalled(kUserFiles);
    }
    ExpectNoLeftovers();
  }
}

// A file at C:\\Velmora, made by the test between the two renames, held open as given.
rt::UniqueHandle TakeTheName(DWORD share, DWORD flags) {
  rt::UniqueHandle taken(
      rt::NullIfInvalid(CreateFileW(support::Wide(kInstall).c_str(), GENERIC_WRITE | DELETE, share,
                                    nullptr, CREATE_NEW, flags, nullptr)));
  EXPECT_TRUE(taken);
  return taken;
}

// C:\\Velmora taken while the old tree is aside. Something that can be moved is moved aside
// whole, untouched, and named in the closing box; the new tree takes the name.
TEST_F(Upgrade, WhatTakesTheVacantNameIsMovedAsideAndNamed) {
  InstallOld();
  PausedInstall install("aside");
  ASSERT_TRUE(install.Reached());
  ASSERT_FALSE(support::Exists(kInstall));
  ASSERT_TRUE(support::CreateFolder(kInstall));
  ASSERT_TRUE(support::WriteWholeFile(kInstallFolder + "theirs.txt", "theirs"));
  install.Go();
  const auto [box, icon] = BoxOf(install.host(), "upgrade_name_taken");
  std::vector<std::string> moved;
  for (const std::string& folder : OwnFolders()) {
    if (folder.rfind(kRoot + "Velmora~moved-", 0) == 0) moved.push_back(folder);
  }
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(box.title, "信息：");
  EXPECT_EQ(box.text, "安装完成。安装时C:\\Velmora被不属于安装程序的项目占用，它已被原样移到" +
                          moved[0] + "。\r\n\r\n请检查其中的内容，不需要时可将它删除。");
  EXPECT_EQ(icon, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(Take(moved[0] + "\\"), (Snapshot{{"theirs.txt", std::string("theirs")}}));
  ExpectInstalled(kUserFiles);
  ASSERT_TRUE(support::RemoveTree(moved[0]));
  ExpectNoLeftovers();
}

// Something at C:\\Velmora that cannot be moved (held without delete sharing): the second rename
// fails. Gone by then, the old tree is put back exactly; still there, the old tree waits aside
// and the next run, once it is gone, completes the install.
TEST_F(Upgrade, WhenTheNewTreeCannotTakeTheNameTheOldOneGoesBack) {
  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "let go before the old tree goes back" : "still there");
    Clean();
    InstallOld();
    const Snapshot before = Take(kInstallFolder);
    PausedInstall install("aside,restore");
    ASSERT_TRUE(install.Reached());
    rt::UniqueHandle taken =
        TakeTheName(FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_DELETE_ON_CLOSE);
    install.Go();
    ASSERT_TRUE(install.Reached());
    if (letGo) taken.reset();  // and with it the file
    install.Go();
    const auto box = TitleAndText(BoxOf(install.host()));
    EXPECT_EQ(box.first, "错误");
    EXPECT_EQ(box.second, InTheWayText(kInstall));
    if (letGo) {
      EXPECT_EQ(Take(kInstallFolder), before);
      ExpectNoLeftovers();
      continue;
    }
    const std::vector<std::string> aside = OwnFolders();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Take(aside[0] + "\\"), before);
    taken.reset();
    ExpectClosingBox(RunInstall());
    ExpectInstalled(kUserFiles);
    ExpectNoLeftovers();
  }
}

// A holder that lets go while the install waits for it (released once the install has met it
// and waits): the install goes on as if nothing had held it.
TEST_F(Upgrade, AHolderThatLetsGoSoonIsWaitedFor) {
  const struct {
    const char* what;
    std::function<Holder()> hold;
  } holders[] = {
      {"a document open in a scanner",
       [] { return Hold(support::HoldOpen(kInstallFolder + "Tutorial.doc", FILE_SHARE_READ)); }},
      {"the installation folder open", [] { return HoldFolderOpen(kInstallFolder); }},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    Clean();
    InstallOld();
    Holder held = holder.hold();
    PausedInstall install("retry");
    ASSERT_TRUE(install.Reached());
    held.reset();
    install.Go();
    ExpectClosingBox(TitleAndText(BoxOf(install.host())));
    ExpectInstalled(kUserFiles);
    ExpectNoLeftovers();
  }
}

// The product's program started as Explorer starts it, in its own folder: the installation folder
// cannot be held, and the box names the program's file, which a probe finds in use.
TEST_F(Upgrade, TheProgramHoldingTheFolderIsNamed) {
  InstallOld();
  driver::Process launcher =
      driver::Process::Start(kInstallFolder + "Launcher.exe", {}, kInstallFolder);
  ASSERT_TRUE(driver::WaitWindow(launcher.id(), {}));
  const Snapshot before = Take(kInstallFolder);
  const auto box = RunInstall();
  EXPECT_EQ(box.first, "错误");
  EXPECT_EQ(box.second, InUseText(kInstallFolder + "Launcher.exe"));
  EXPECT_EQ(Take(kInstallFolder), before);
  ExpectNoLeftovers();
  launcher.Terminate();
  ExpectClosingBox(RunInstall());
  ExpectInstalled(kUserFiles);
  ExpectNoLeftovers();
}

// Run only by upgrade_foreign.sh, which puts someone else's file or folder into the user's
// C:\Velmora (the last release's tree). The box names it, nothing changes; once it is gone, the
// payload is installed.
TEST(UpgradeForeign, SomeoneElsesEntryIsNamed) {
  const std::vector<std::string> planted = {kInstallFolder + "version.dll",
                                            kInstallFolder + "plugins"};
  std::string found;
  for (const std::string& path : planted) {
    if (!support::Exists(path)) continue;
    found = path;
    rt::File entry;
    ASSERT_TRUE(rt::File::OpenForAttributes(path, &entry).ok);
    ASSERT_EQ(entry.FindOwner(), rt::Owner::kSomeoneElse) << path;
  }
  ASSERT_FALSE(found.empty());
  const Snapshot before = Take(kInstallFolder);
  const auto box = RunInstall("upgrade_foreign");
  EXPECT_EQ(box.first, "错误");
  EXPECT_EQ(box.second, InTheWayText(found));
  EXPECT_EQ(Take(kInstallFolder), before);
  ExpectNoLeftovers();

  ASSERT_TRUE(support::RemoveTree(found));
  ExpectClosingBox(RunInstall());
  ExpectInstalled();
  ExpectNoLeftovers();
}

// Run only by upgrade_foreign.sh, which makes a folder of someone else's under each of the
// installer's name forms, world-writable, with something in it, and no C:\\Velmora: neither is
// the installer's, so neither is entered, moved or removed, and the payload installs beside them.
TEST(UpgradeForeign, SomeoneElsesLeftoversAreLeftAlone) {
  const std::vector<std::string> leftovers = {kStaging + "\\", kAside + "\\"};
  std::vector<Snapshot> before;
  for (const std::string& folder : leftovers) {
    rt::File held;
    ASSERT_TRUE(rt::File::OpenFolderHeld(folder, false, &held).ok) << folder;
    ASSERT_EQ(held.FindOwner(), rt::Owner::kSomeoneElse) << folder;
    before.push_back(Take(folder));
    ASSERT_FALSE(before.back().empty()) << folder;
  }
  ASSERT_FALSE(support::Exists(kInstall));
  ExpectClosingBox(RunInstall());
  ExpectInstalled();
  for (size_t i = 0; i < leftovers.size(); ++i) EXPECT_EQ(Take(leftovers[i]), before[i]);
}

// Run only by upgrade_foreign.sh, which leaves an aside folder of the user's (a killed run's, by
// its form and owner) whose kept folder holds someone else's DLL, beside the user's C:\\Velmora or
// with none. The leftover passes the same survey as an old installation before anything of it
// moves: the box names the DLL, and nothing has changed.
TEST(UpgradeForeign, ALeftoverIsSurveyedBeforeAnythingMoves) {
  const std::string planted = kAside + "\\plugins\\dwmapi.dll";
  {
    rt::File entry;
    ASSERT_TRUE(rt::File::OpenForAttributes(planted, &entry).ok);
    ASSERT_EQ(entry.FindOwner(), rt::Owner::kSomeoneElse);
  }
  const Snapshot installed = Take(kInstallFolder);
  const Snapshot aside = Take(kAside + "\\");
  const auto box = RunInstall("upgrade_foreign_leftover");
  EXPECT_EQ(box.first, "错误");
  EXPECT_EQ(box.second, InTheWayText(planted));
  EXPECT_EQ(Take(kInstallFolder), installed);
  EXPECT_EQ(Take(kAside + "\\"), aside);
}

// Run only by upgrade_foreign.sh, which leaves a staging folder of the user's (a killed run's)
// holding someone else's file: removing the leftover, the installer deletes nothing of theirs.
TEST(UpgradeForeign, ARemovedLeftoverKeepsSomeoneElsesFile) {
  const std::string planted = kStaging + "\\Velmora\\planted.txt";
  ASSERT_TRUE(support::Exists(planted));
  ExpectClosingBox(RunInstall());
  ExpectInstalled();
  EXPECT_EQ(support::Tree(kStaging + "\\"),
            (std::vector<std::string>{"Velmora\\", "Velmora\\planted.txt"}));
}

// Run only by small_drive_c.sh, which puts drive C on a small drive. Filled until one cluster
// less than the payload needs is free, it is refused before anything is written, with the room the
// payload needs: the archive and every folder and file, each in whole clusters. Once the filler is
// gone, the payload installs.
TEST(UpgradeSmallDrive, AFullDriveIsRefusedUpFront) {
  const std::string filler = kRoot + "filler.bin";
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(
      GetDiskFreeSpaceW(L"C:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
  const uint64_t cluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  const auto inClusters = [&](uint64_t bytes) { return (bytes + cluster - 1) / cluster * cluster; };
  uint64_t needed = inClusters(support::ReadWholeFile(PayloadArchive())->size()) + cluster;
  for (const auto& [relative, content] : Take(PayloadFolder())) {
    needed += content ? inClusters(content->size()) : cluster;
  }
  const uint64_t megabytes = (needed + (1 << 20) - 1) >> 20;

  for (const bool upgrading : {false, true}) {
    SCOPED_TRACE(upgrading ? "upgrading" : "first install");
    if (upgrading) WriteTree(kInstallFolder, true);
    {
      ULARGE_INTEGER available;
      ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, nullptr, nullptr));
      ASSERT_GT(available.QuadPart, needed);
      const rt::UniqueHandle file = support::OpenFile(filler, GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_TRUE(file);
      const std::string chunk(1 << 16, '\0');
      // One cluster short of the room needed.
      for (uint64_t left = available.QuadPart - (needed - cluster); left > 0;) {
        const DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, chunk.size()));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), chunk.data(), n, &written, nullptr) && written == n);
        left -= n;
      }
    }
    const Snapshot before = Take(kInstallFolder);
    const auto box = RunInstall(upgrading ? "upgrade_disk_full" : "");
    EXPECT_EQ(box.first, "错误");
    EXPECT_EQ(box.second, DiskFullText(megabytes));
    EXPECT_EQ(Take(kInstallFolder), before);
    ExpectNoLeftovers();

    ASSERT_TRUE(support::RemoveFile(filler));
    ExpectClosingBox(RunInstall());
    ExpectInstalled();
    ExpectNoLeftovers();
    support::RemoveTree(kInstallFolder);
  }
}

}  // namespace
