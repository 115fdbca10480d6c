#include "app/extract/extract.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <minizip/unzip.h>

#include "app/extract/containment_win32.h"
#include "app/extract/entry_rules.h"
#include "app/extract/path_rules.h"
#include "app/extract/read_ahead.h"
#include "app/extract/zip_io.h"
#include "runtime/win32/files.h"

namespace extract {
namespace {

using rt::File;
using rt::FileTimes;

// While one entry's data is written, and while the extraction waits (for the written files'
// flushes, or for the reading ahead), the listener hears the percentage again at least this often
// (in bytes written, and in ms), so that a window it keeps live answers throughout.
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

// One call of ExtractArchive: the archive read ahead, the files written and the counts.
class Extraction {
 public:
  explicit Extraction(ProgressListener* progress) : progress_(progress), lead_(LeadBytes::Gbk()) {}

  int32_t Run(const std::string& archivePath, const std::string& destination,
              const char* installedFolder);

 private:
  int32_t End(int32_t result);
  bool Notify(uint32_t current);
  void NotifyAgain();
  void AwaitFlushes();
  void Take(Piece* piece);
  bool ExtractEntry(const Piece& first);
  bool WriteEntryFile(File& file, const Piece& first);

  ProgressListener* progress_;  // not owned; may be null
  LeadBytes lead_;
  std::string folder_;                   // the destination folder, ending with a backslash
  std::size_t installedFolderSize_ = 0;  // the bytes of the folder the tree will stand in
  Containment containment_;
  std::optional<ReadAhead> reading_;
  uint32_t total_ = 0;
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
  Archive archive = OpenArchive(archivePath);
  if (!archive) return End(kExtractFailed);

  reading_.emplace(std::move(archive));
  total_ = reading_->Readable();
  for (uint32_t i = 0;; ++i) {
    Piece piece;
    Take(&piece);
    switch (piece.kind) {
      case Piece::Kind::kNoMore: return End(kExtractDone);
      // Later entries are left out, so the archive was not unpacked.
      case Piece::Kind::kUnreadable: return End(kExtractFailed);
      default: break;
    }
    if (!ExtractEntry(piece)) return End(kExtractFailed);
    if (!Notify(i) || cancelled_) {
      reading_.reset();
      return kExtractDone;
    }
  }
}

int32_t Extraction::End(int32_t result) {
  AwaitFlushes();
  if (!flushes_.AllFlushed()) result = kExtractFailed;
  Notify(total_);
  reading_.reset();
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

// The next piece the reading ahead hands on.
void Extraction::Take(Piece* piece) {
  while (!reading_->Take(piece, kLiveEveryMs)) NotifyAgain();
}

// The name as the file functions see it (up to a zero byte); nothing when it is too long.
std::optional<std::string_view> EntryName(const Slot& entry) {
  if (entry.info.size_filename >= kPathLimit) return std::nullopt;
  return std::string_view(entry.name.data(), strnlen(entry.name.data(), entry.info.size_filename));
}

// The DOS date and time (local time) for all three, each replaced by the extended timestamp's
// time where it holds a usable one.
FileTimes EntryTimes(const Slot& entry) {
  const std::optional<uint64_t> dos =
      rt::DosDateTimeToUtc(static_cast<uint32_t>(entry.info.dosDate));
  FileTimes times{dos, dos, dos};
  const ExtendedTimes ut = ParseExtendedTimestamp(entry.extra.data(), entry.extraSize);
  const auto use = [](const std::optional<int32_t>& unixTime, std::optional<uint64_t>* slot) {
    if (!unixTime) return;
    if (const std::optional<uint64_t> t = UnixTimeToFileTime(*unixTime)) *slot = t;
  };
  use(ut.lastWrite, &times.lastWrite);
  use(ut.lastAccess, &times.lastAccess);
  use(ut.creation, &times.creation);
  return times;
}

// The entry `first` begins (its header and the first of its data). Its slot holds them only
// until the next piece is taken.
bool Extraction::ExtractEntry(const Piece& first) {
  const unz_file_info64& info = first.slot->info;
  const std::optional<std::string_view> name = EntryName(*first.slot);
  if (!name) return false;
  const std::optional<std::string> path =
      EntryFullPath(folder_, *name, lead_, installedFolderSize_);
  if (!path) return false;
  if (IsFolderEntry(info.external_fa)) return containment_.MakeFolder(folder_, *path, lead_);
  // Without a password the data cannot be decrypted; nothing is touched.
  if (info.flag & kFlagEncrypted) return false;
  // Before anything at the path is touched: a link there or on the way refuses the entry. The
  // missing folders of a relative path are made under the current folder; an absolute one's
  // must exist already.
  const bool makeFolders = !IsAbsolutePath(*path) && !HasDotDotSeparator(*path);
  const auto open = [&](File* file) {
    return containment_.OpenFile(folder_, *path, makeFolders, CreationAttributes(info.external_fa),
                                 lead_, file);
  };
  File file;
  // An earlier entry of the same name may still have its file held for its flush.
  if (!open(&file)) {
    AwaitFlushes();
    if (!open(&file)) return false;
  }
  const FileTimes times = EntryTimes(*first.slot);
  if (!WriteEntryFile(file, first)) return false;
  // Its times and normal attributes come with its flush, before the extraction returns.
  flushes_.Hand(std::move(file), 0, times);
  if (flushes_.Held() < kFilesHeldAtOnce) return true;
  AwaitFlushes();
  return flushes_.AllFlushed();
}

// The entry's data into `file` (open, empty): the pieces from `first` on, checked.
bool Extraction::WriteEntryFile(File& file, const Piece& first) {
  Piece more;
  std::size_t sinceNotified = 0;
  for (const Piece* piece = &first;; piece = &more) {
    if (!file.Write(piece->slot->data.data(), piece->size).ok) return false;
    sinceNotified += piece->size;
    if (sinceNotified >= kLiveEveryBytes) {
      sinceNotified = 0;
      NotifyAgain();
    }
    if (piece->after != Piece::After::kMore) return piece->after == Piece::After::kComplete;
    Take(&more);
  }
}

}  // namespace

int32_t ExtractArchive(const char* archivePath, const char* destination, ProgressListener* progress,
                       const char* installedFolder) {
  if (archivePath == nullptr || destination == nullptr) return kExtractMissing;
  Extraction extraction(progress);
  return extraction.Run(archivePath, destination, installedFolder);
}

}  // namespace extract
