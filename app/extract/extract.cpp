#include "app/extract/extract.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <minizip/unzip.h>

#include "app/extract/containment_win32.h"
#include "app/extract/entry_rules.h"
#include "app/extract/path_rules.h"
#include "app/extract/zip_io.h"
#include "runtime/win32/files.h"

namespace extract {
namespace {

using rt::File;
using rt::FileTimes;

// Entry data goes through this buffer piece by piece, whatever the entry's size.
constexpr std::size_t kDataBufferSize = 64 * 1024;
// A local extra field's length is a 16-bit field.
constexpr std::size_t kLocalExtraFieldMax = 0xFFFF;
// While one entry's data is written, and while the written files are flushed at the end, the
// listener hears the percentage again at least this often (in bytes written, and in ms), so
// that a window it keeps live answers throughout.
constexpr std::size_t kLiveEveryBytes = 4 << 20;
constexpr uint32_t kLiveEveryMs = 250;
// Written files held open for their flushes at most: they are flushed together once this many
// are written (and at the end), so that the flushes never slow the creations, and the handles
// stay far below what a process may hold (Wine gives each one a Unix descriptor, in this process
// and in its server).
constexpr std::size_t kFilesHeldAtOnce = 1024;

// Creates each missing folder level of `path` (ending with a backslash), outermost first.
bool CreateFolders(const std::string& path, const LeadBytes& lead) {
  for (std::size_t length : FolderPrefixLengths(path, lead)) {
    const std::string prefix = path.substr(0, length);
    if (!rt::PathExists(prefix) && !rt::CreateFolder(prefix, rt::Protection::kInherited).ok) {
      return false;
    }
  }
  return true;
}

bool ArchivePassesSignatureTest(const std::string& archivePath) {
  File file;
  if (!File::OpenForReading(archivePath, &file).ok) return false;
  uint8_t head[kSignatureBytes];
  std::size_t got = 0;
  if (!file.Read(head, sizeof head, &got).ok) return false;
  return PassesSignatureTest(head, got);
}

enum class EntryState { kRead, kNoMore, kUnreadable };

// One call of ExtractArchive: the open archive, the current entry and the counts.
class Extraction {
 public:
  explicit Extraction(ProgressListener* progress)
      : progress_(progress),
        lead_(LeadBytes::Gbk()),
        extra_(kLocalExtraFieldMax),
        buffer_(kDataBufferSize) {}

  int32_t Run(const std::string& archivePath, const std::string& destination,
              const char* installedFolder);

 private:
  int32_t End(int32_t result);
  bool Notify(uint32_t current);
  void NotifyAgain();
  void AwaitFlushes();
  EntryState ReadEntry(bool first);
  std::optional<std::string_view> EntryName() const;
  bool ExtractEntry();
  bool WriteEntryFile(File& file);
  FileTimes EntryTimes() const;

  ProgressListener* progress_;  // not owned; may be null
  LeadBytes lead_;
  std::string folder_;                   // the destination folder, ending with a backslash
  std::size_t installedFolderSize_ = 0;  // the bytes of the folder the tree will stand in
  Containment containment_;
  Archive archive_;
  uint32_t total_ = 0;
  // The current entry: its central-directory record, name and local extra field.
  unz_file_info64 info_{};
  std::array<char, kPathLimit> name_{};
  std::vector<uint8_t> extra_;
  std::size_t extraSize_ = 0;
  std::vector<uint8_t> buffer_;
  uint32_t notified_ = 0;   // the last count the listener heard
  bool cancelled_ = false;  // the listener answered false while an entry was at work
  // Every file written goes to the disk before the extraction ends: the installer renames the
  // unpacked tree into place right after, and after a power cut NTFS restores the consistency of
  // its metadata from its log, which holds no file data (Microsoft Learn, "NTFS overview",
  // recoverability), so the new names could hold data that never reached the disk. Each file is
  // flushed once, before its handle closes ("FlushFileBuffers function"); a flush of the whole
  // volume would need administrative rights, and Wine cannot make one.
  rt::BackgroundFlushes flushes_;
};

int32_t Extraction::Run(const std::string& archivePath, const std::string& destination,
                        const char* installedFolder) {
  if (!rt::PathExists(archivePath)) return End(kExtractMissing);
  folder_ = WithTrailingBackslash(destination, lead_);
  installedFolderSize_ =
      installedFolder ? WithTrailingBackslash(installedFolder, lead_).size() : folder_.size();
  if (!rt::PathExists(destination) && !CreateFolders(folder_, lead_)) return End(kExtractFailed);
  if (!ArchivePassesSignatureTest(archivePath)) return End(kExtractFailed);
  archive_ = OpenArchive(archivePath);
  if (!archive_) return End(kExtractFailed);

  for (bool first = true; ReadEntry(first) == EntryState::kRead; first = false) {
    unzCloseCurrentFile(archive_.get());
    ++total_;
  }

  for (uint32_t i = 0;; ++i) {
    switch (ReadEntry(i == 0)) {
      case EntryState::kNoMore: return End(kExtractDone);
      // Later entries are left out, so the archive was not unpacked.
      case EntryState::kUnreadable: return End(kExtractFailed);
      case EntryState::kRead: break;
    }
    if (!ExtractEntry()) return End(kExtractFailed);
    if (!Notify(i) || cancelled_) {
      archive_.reset();
      return kExtractDone;
    }
  }
}

int32_t Extraction::End(int32_t result) {
  AwaitFlushes();
  if (!flushes_.AllFlushed()) result = kExtractFailed;
  Notify(total_);
  archive_.reset();
  return result;
}

bool Extraction::Notify(uint32_t current) {
  notified_ = current;
  return progress_ == nullptr || progress_->OnProgress(Percentage(current, total_));
}

// The same percentage once more; an answer of false stops the extraction after the entry.
void Extraction::NotifyAgain() {
  if (!Notify(notified_)) cancelled_ = true;
}

// Until every file written so far is flushed and closed.
void Extraction::AwaitFlushes() {
  while (!flushes_.Wait(kLiveEveryMs)) NotifyAgain();
}

// Reads the current entry's central-directory record, checks its method, opens its data
// (minizip compares the local header with the record) and reads its local extra field. The
// entry's data stays open after kRead.
EntryState Extraction::ReadEntry(bool first) {
  unzFile zip = archive_.get();
  if (first) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return EntryState::kUnreadable;
    if (global.number_entry == 0) return EntryState::kNoMore;
  }
  const int moved = first ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
  if (moved == UNZ_END_OF_LIST_OF_FILE) return EntryState::kNoMore;
  if (moved != UNZ_OK) return EntryState::kUnreadable;
  if (unzGetCurrentFileInfo64(zip, &info_, name_.data(), name_.size(), nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return EntryState::kUnreadable;
  }
  // minizip would hand out the raw data of other methods.
  if (info_.compression_method != 0 && info_.compression_method != Z_DEFLATED) {
    return EntryState::kUnreadable;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return EntryState::kUnreadable;
  const int extraSize = unzGetLocalExtrafield(zip, extra_.data(), extra_.size());
  if (extraSize < 0) {
    unzCloseCurrentFile(zip);
    return EntryState::kUnreadable;
  }
  extraSize_ = static_cast<std::size_t>(extraSize);
  return EntryState::kRead;
}

// The name as the file functions see it (up to a zero byte); nothing when it is too long.
std::optional<std::string_view> Extraction::EntryName() const {
  if (info_.size_filename >= kPathLimit) return std::nullopt;
  return std::string_view(name_.data(), strnlen(name_.data(), info_.size_filename));
}

bool Extraction::ExtractEntry() {
  const std::optional<std::string_view> name = EntryName();
  if (!name) return false;
  const std::optional<std::string> path =
      EntryFullPath(folder_, *name, lead_, installedFolderSize_);
  if (!path) return false;
  if (IsFolderEntry(info_.external_fa)) return containment_.MakeFolder(folder_, *path, lead_);
  // Without a password the data cannot be decrypted; nothing is touched.
  if (info_.flag & kFlagEncrypted) return false;
  // Before anything at the path is touched: a link there or on the way refuses the entry. The
  // missing folders of a relative path are made under the current folder; an absolute one's
  // must exist already.
  const bool makeFolders = !IsAbsolutePath(*path) && !HasDotDotSeparator(*path);
  const auto open = [&](File* file) {
    return containment_.OpenFile(folder_, *path, makeFolders, CreationAttributes(info_.external_fa),
                                 lead_, file);
  };
  File file;
  // An earlier entry of the same name may still have its file held for its flush.
  if (!open(&file)) {
    AwaitFlushes();
    if (!open(&file)) return false;
  }
  if (!WriteEntryFile(file)) return false;
  // Its times and normal attributes come with its flush, before the extraction returns.
  flushes_.Hand(std::move(file), 0, EntryTimes());
  if (flushes_.Held() < kFilesHeldAtOnce) return true;
  AwaitFlushes();
  return flushes_.AllFlushed();
}

// The entry's data into `file` (open, empty), checked.
bool Extraction::WriteEntryFile(File& file) {
  unzFile zip = archive_.get();
  for (std::size_t sinceNotified = 0;;) {
    const int got = unzReadCurrentFile(zip, buffer_.data(), static_cast<unsigned>(buffer_.size()));
    if (got < 0) return false;
    if (got == 0) break;
    if (!file.Write(buffer_.data(), static_cast<std::size_t>(got)).ok) return false;
    sinceNotified += static_cast<std::size_t>(got);
    if (sinceNotified >= kLiveEveryBytes) {
      sinceNotified = 0;
      NotifyAgain();
    }
  }
  // Data that ends short of its recorded size never reaches minizip's CRC-32 check, which runs
  // when the entry is closed.
  if (!unzeof(zip)) return false;
  return unzCloseCurrentFile(zip) == UNZ_OK;
}

// The DOS date and time (local time) for all three, each replaced by the extended timestamp's
// time where it holds a usable one.
FileTimes Extraction::EntryTimes() const {
  const std::optional<uint64_t> dos = rt::DosDateTimeToUtc(static_cast<uint32_t>(info_.dosDate));
  FileTimes times{dos, dos, dos};
  const ExtendedTimes ut = ParseExtendedTimestamp(extra_.data(), extraSize_);
  const auto use = [](const std::optional<int32_t>& unixTime, std::optional<uint64_t>* slot) {
    if (!unixTime) return;
    if (const std::optional<uint64_t> t = UnixTimeToFileTime(*unixTime)) *slot = t;
  };
  use(ut.lastWrite, &times.lastWrite);
  use(ut.lastAccess, &times.lastAccess);
  use(ut.creation, &times.creation);
  return times;
}

}  // namespace

int32_t ExtractArchive(const char* archivePath, const char* destination, ProgressListener* progress,
                       const char* installedFolder) {
  if (archivePath == nullptr || destination == nullptr) return kExtractMissing;
  Extraction extraction(progress);
  return extraction.Run(archivePath, destination, installedFolder);
}

}  // namespace extract
