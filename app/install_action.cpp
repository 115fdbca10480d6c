#include "app/install_action.h"

#include <optional>
#include <string>

#include "app/upgrade.h"
#include "app/upgrade_rules.h"
#include "resources/constants.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/commands.h"
#include "runtime/win32/files.h"
#include "runtime/win32/security.h"
#include "ui/installer_ids.h"

namespace app {

// What the user can do about any failure of the install.
#define VELMORA_INSTALL_ADVICE                                                                      \
  "\r\n\r\n请以管理员身份运行安装程序，关闭正在使用已安装文件的程序，" \
  "并释放C盘的磁盘空间，然后重新安装。"

extern const char kInstallErrorTitle[] = "错误";
extern const char kArchiveNotWrittenText[] =
    "安装失败：无法在C盘根目录写入临时安装包。" VELMORA_INSTALL_ADVICE;
extern const char kFilesNotUnpackedText[] =
    "安装失败：无法将文件解压到C:\\Velmora。" VELMORA_INSTALL_ADVICE;

#undef VELMORA_INSTALL_ADVICE

extern const char kAnotherInstallText[] = "另一个安装程序正在安装Velmora，请等它完成后再试。";

namespace {

bool IsTrue(const rt::ArgValue& v) { return v.type == rt::kTypeBool && v.value == 1; }

bool IsIntegerOne(const rt::ArgValue& v) { return v.type == rt::kTypeInteger && rt::AsInt(v) == 1; }

// Held by the install that runs, from before anything in C:\ is looked at until the end; the
// global namespace makes it one for all sessions ("Kernel object namespaces").
constexpr char kInstallGuardName[] = "Global\\VelmoraSetup.Install";

// The install routine; the text of the error box when the payload was not installed, or
// nothing. `note`: what the closing box says instead of the closing message, if anything.
std::optional<std::string> InstallRoutine(std::string* note) {
  const rt::NamedMutex guard =
      rt::ClaimMutex(kInstallGuardName, rt::Protection::kAdministratorsMutex);
  if (DecideGuard(guard.claim, guard.owner) == GuardFate::kBusy) return kAnotherInstallText;
  Upgrade upgrade;
  if (std::optional<std::string> refused = upgrade.Prepare()) return refused;

  const rt::ByteArrayHead* payload = res::PayloadArchive();
  const rt::ArgValue write[] = {rt::TextArg(res::kTempArchivePath), rt::ByteArrayArg(payload)};
  const bool written = IsTrue(rt::CallCommand(rt::WriteToFileCommand, 2, write));

  std::optional<std::string> failure;
  if (!written) {
    failure = kArchiveNotWrittenText;
  } else {
    failure = kFilesNotUnpackedText;
    // From here until just before its removal the archive is held for reading without write or
    // delete sharing: nobody can write, rename or replace it meanwhile (the unpacking's own
    // opens for reading still work), and someone who already had it open for writing makes the
    // pin fail. What is unpacked is then exactly what is compared here: the payload.
    rt::File pinned;
    if (payload && rt::File::OpenPinned(res::kTempArchivePath, &pinned).ok &&
        pinned.HoldsExactly(rt::ByteArrayBytes(payload),
                            static_cast<std::size_t>(payload->count))) {
      // Unpacked into a fresh folder of the installer's own, then swapped in whole: the paths
      // that count against the limit are those under the extraction root, where the tree ends.
      if (const std::optional<std::string> staging = upgrade.Stage()) {
        const rt::ArgValue extract[] = {
            rt::ComponentArg(rt::kZipComponentTypeCode, ui::kInstallerWindowId,
                             ui::kZipComponentId),
            rt::TextArg(res::kTempArchivePath), rt::TextArg(staging->c_str()),
            rt::TextArg(res::kExtractionRoot)};
        if (IsIntegerOne(rt::CallCommand(rt::ExtractCommand, 4, extract))) {
          failure = upgrade.SwapIn();
          if (!upgrade.MovedAside().empty()) *note = MovedAsideText(upgrade.MovedAside());
        }
      }
    }
  }

  // Tried in every run: it also takes away a partial archive. A removal that fails alone does
  // not undo an installation.
  const rt::ArgValue remove[] = {rt::TextArg(res::kTempArchivePath)};
  rt::CallCommand(rt::DeleteFileCommand, 1, remove);
  return failure;
}

}  // namespace

void InstallAction() {
  std::string note;
  const std::optional<std::string> failure = InstallRoutine(&note);
  const char* closing = note.empty() ? res::kClosingMessage : note.c_str();
  const rt::ArgValue box[] = {
      rt::TextArg(failure ? failure->c_str() : closing),
      rt::IntArg(failure        ? static_cast<int32_t>(kInstallErrorStyle)
                 : note.empty() ? 0
                                : static_cast<int32_t>(kInstallNoteStyle)),
      failure ? rt::TextArg(kInstallErrorTitle) : rt::OmittedArg(),
  };
  rt::CallCommand(rt::MessageBoxCommand, 3, box);
}

}  // namespace app
