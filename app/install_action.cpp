#include "app/install_action.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "app/upgrade.h"
#include "app/upgrade_rules.h"
#include "resources/constants.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/commands.h"
#include "runtime/core/component.h"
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

bool IsIntegerOne(const rt::ArgValue& v) { return v.type == rt::kTypeInteger && rt::AsInt(v) == 1; }

// Held by the install that runs, from before anything in C:\ is looked at until the end; the
// global namespace makes it one for all sessions ("Kernel object namespaces").
constexpr char kInstallGuardName[] = "Global\\VelmoraSetup.Install";

// The archive is written in about this many pieces, each within these bounds, and the progress
// is told after each: the window stays live while a large archive is written.
constexpr uint64_t kArchivePieces = 100;
constexpr uint64_t kSmallestPiece = 16 << 10;
constexpr uint64_t kLargestPiece = 8 << 20;

// `percent` of the step at work done, told as the unpacking tells its own: through ZIP压缩1's
// progress event, whose routine shows it in the window.
void TellProgress(int32_t percent) {
  const rt::Component* zip = rt::FindComponent(ui::kInstallerWindowId, ui::kZipComponentId);
  if (!zip) return;
  const rt::ArgValue arg = rt::IntArg(percent);
  zip->Raise(rt::kProgressEvent, 1, &arg);
}

// The payload written into the temporary archive, made new and held from its creation until
// `archive` closes (rt::File::CreateNewHeld): nobody else has it open for writing or can open it
// so, nor rename, replace or remove it, so what the unpacking reads through the name is exactly
// what was written here. A file already at the name may be a link someone planted, or held by
// someone: it is removed first (only if nobody has it open), never opened through.
bool WriteArchive(const rt::ByteArrayHead* payload, rt::File* archive) {
  if (!payload || payload->count < 0) return false;
  const rt::OsResult removed = rt::RemoveFileNow(res::kTempArchivePath);
  if (!removed.ok && !rt::IsNotFound(removed.error)) return false;
  if (!rt::File::CreateNewHeld(res::kTempArchivePath, rt::Protection::kAdministratorsOnly, archive)
           .ok) {
    return false;
  }
  const uint8_t* bytes = rt::ByteArrayBytes(payload);
  const uint64_t size = static_cast<uint64_t>(payload->count);
  const uint64_t piece = std::clamp(size / kArchivePieces, kSmallestPiece, kLargestPiece);
  for (uint64_t done = 0; done < size;) {
    const uint64_t n = std::min(piece, size - done);
    if (!archive->Write(bytes + done, static_cast<std::size_t>(n)).ok) return false;
    done += n;
    TellProgress(static_cast<int32_t>(done * 100 / size));
  }
  return true;
}

// The install routine; the text of the error box when the payload was not installed, or
// nothing. `note`: what the closing box says instead of the closing message, if anything.
std::optional<std::string> InstallRoutine(std::string* note) {
  const rt::NamedMutex guard =
      rt::ClaimMutex(kInstallGuardName, rt::Protection::kAdministratorsMutex);
  if (DecideGuard(guard.claim, guard.owner) == GuardFate::kBusy) return kAnotherInstallText;
  Upgrade upgrade;
  if (std::optional<std::string> refused = upgrade.Prepare()) return refused;

  rt::File archive;
  std::optional<std::string> failure = kArchiveNotWrittenText;
  if (WriteArchive(res::PayloadArchive(), &archive)) {
    failure = kFilesNotUnpackedText;
    // Unpacked into a fresh folder of the installer's own, then swapped in whole: the paths
    // that count against the limit are those under the extraction root, where the tree ends.
    if (const std::optional<std::string> staging = upgrade.Stage()) {
      const rt::ArgValue extract[] = {
          rt::ComponentArg(rt::kZipComponentTypeCode, ui::kInstallerWindowId, ui::kZipComponentId),
          rt::TextArg(res::kTempArchivePath), rt::TextArg(staging->c_str()),
          rt::TextArg(res::kExtractionRoot)};
      if (IsIntegerOne(rt::CallCommand(rt::ExtractCommand, 4, extract))) {
        failure = upgrade.SwapIn();
        if (!upgrade.MovedAside().empty()) *note = MovedAsideText(upgrade.MovedAside());
      }
    }
  }
  archive.Close();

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
