#include "runtime/win32/files.h"

#include <windows.h>

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "runtime/win32/nt_file.h"
#include "runtime/win32/text.h"

#ifdef VELMORA_FED_STANDINGS
#include "runtime/win32/creation_seam.h"
#endif

namespace rt {

#ifdef VELMORA_FED_STANDINGS
namespace {
const FedStandings* g_fed = nullptr;
}  // namespace

void FeedCreationStandings(const FedStandings* fed) { g_fed = fed; }
#endif

namespace {

OsResult Outcome(BOOL ok) { return {ok != FALSE, ok ? 0u : static_cast<uint32_t>(GetLastError())}; }

constexpr OsResult kNotGbk{false, ERROR_NO_UNICODE_TRANSLATION};

uint64_t ToTicks(const FILETIME& t) {
  return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

OsResult Open(std::string_view path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
              UniqueHandle* out) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return kNotGbk;
  *out = UniqueHandle(NullIfInvalid(
      CreateFileW(name->c_str(), access, share, nullptr, disposition, flags, nullptr)));
  return Outcome(static_cast<bool>(*out));
}

// A path that Windows wrote into `units` (n of them), back as GBK within `limit` bytes.
std::optional<std::string> Narrowed(const std::vector<wchar_t>& units, DWORD n, std::size_t limit) {
  if (n == 0 || n >= units.size()) return std::nullopt;
  std::optional<std::string> gbk = GbkName(units.data(), n);
  if (!gbk || gbk->size() >= limit) return std::nullopt;
  return gbk;
}

// `name` made or opened relative to the open `folder` (see OpenRelative), with the descriptor
// that `protection` names.
OsResult OpenIn(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                ULONG disposition, ULONG options, ULONG attributes, Protection protection,
                UniqueHandle* out) {
  const UniqueLocal sd = DescriptorFor(protection);
  if (protection != Protection::kInherited && !sd) return Outcome(FALSE);
  return OpenRelative(folder, name, access, share, disposition, options, attributes, sd.get(), out);
}

// `name` of a file or folder inside a held folder: one component, exactly GBK (a backslash is
// looked for among its characters: it can be the second byte of a GBK character).
std::optional<WideText> ComponentName(std::string_view name) {
  std::optional<WideText> wide = WideName(name);
  if (!wide || wide->size() == 0 || std::wcschr(wide->c_str(), L'\\')) return std::nullopt;
  return wide;
}

// Why ComponentName refused `name`.
OsResult NameError(std::string_view name) {
  return WideName(name) ? OsResult{false, ERROR_INVALID_NAME} : kNotGbk;
}

std::wstring_view View(const WideText& text) { return {text.c_str(), text.size()}; }

// What FileBasicInfo shows, with `links` names.
std::optional<Standing> BasicStanding(HANDLE handle, uint32_t links) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  return Standing{(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                  (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, links};
}

// Two small queries: GetFileInformationByHandle would also ask for the volume's serial number,
// which costs Wine most of a millisecond.
std::optional<Standing> StandingOf(HANDLE handle) {
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return BasicStanding(handle, standard.NumberOfLinks);
}

constexpr OsResult kNotAsChecked{false, ERROR_CANT_ACCESS_FILE};

// What the held folder's handle shows before a creation (a folder's links do not count), and
// what the new entry's handle shows after it; in a test build, what a test feeds instead.
std::optional<Standing> FolderShown(HANDLE folder) {
#ifdef VELMORA_FED_STANDINGS
  if (g_fed && g_fed->folder) return g_fed->folder;
#endif
  return BasicStanding(folder, 1);
}

std::optional<Standing> MadeShown(HANDLE made) {
#ifdef VELMORA_FED_STANDINGS
  if (g_fed && g_fed->made) return g_fed->made;
#endif
  return StandingOf(made);
}

// The held `folder` still takes new entries through its handle (see MayCreateIn): checked on
// that handle right before each creation, in one query.
OsResult CheckFolderForCreation(HANDLE folder) {
  const std::optional<Standing> standing = FolderShown(folder);
  return standing && MayCreateIn(*standing) ? OsResult{true, 0} : kNotAsChecked;
}

// `name` made new in `folder` (FILE_CREATE: never an existing name, not even a dangling link),
// then checked on the handle that was made before anyone writes through it.
OsResult CreateIn(HANDLE folder, std::wstring_view name, bool asFolder, ACCESS_MASK access,
                  ULONG share, ULONG attributes, Protection protection, UniqueHandle* out) {
  const OsResult usable = CheckFolderForCreation(folder);
  if (!usable.ok) return usable;
  UniqueHandle made;
  const ULONG kind =
      asFolder ? FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT : FILE_NON_DIRECTORY_FILE;
  const OsResult created = OpenIn(folder, name, access | FILE_READ_ATTRIBUTES, share, FILE_CREATE,
                                  kind, attributes, protection, &made);
  if (!created.ok) return created;
  const std::optional<Standing> standing = MadeShown(made.get());
  if (!standing || !IsMadeAsAsked(*standing, asFolder)) return kNotAsChecked;
  *out = std::move(made);
  return {true, 0};
}

// The access and sharing of a held folder (see File::OpenFolderHeld).
constexpr ACCESS_MASK kHeldFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kHeldFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The folder that `path` names its last component in, opened for creating in it, and that
// component. The path is made full once, as Windows makes it of a name it is given (the current
// folder put in front, "." and ".." resolved, the last component's trailing dots and spaces
// trimmed); the folder is then opened verbatim (\\?\), so that nothing of it is trimmed a
// second time, and the component is handed on as it stands.
OsResult OpenParentOf(std::string_view path, UniqueHandle* parent, std::wstring* last) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return kNotGbk;
  const DWORD size = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
  if (size == 0) return Outcome(FALSE);
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(name->c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return {false, ERROR_BAD_PATHNAME};
  full.resize(n);
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();
  const std::size_t slash = full.rfind(L'\\');
  // In a drive's folder (C:\...) or a share's (\\server\share\...); nothing else (a device, a
  // bare root) has a component to make.
  std::wstring folder;
  if (full.size() > 3 && full[1] == L':' && full[2] == L'\\') {
    folder = L"\\\\?\\" + full.substr(0, slash == 2 ? 3 : slash);
  } else if (full.compare(0, 2, L"\\\\") == 0 && full.compare(0, 4, L"\\\\.\\") != 0 &&
             full.compare(0, 4, L"\\\\?\\") != 0 && slash > 2) {
    folder = L"\\\\?\\UNC\\" + full.substr(2, slash - 2);
  } else {
    return {false, ERROR_BAD_PATHNAME};
  }
  *last = full.substr(slash + 1);
  if (last->empty()) return {false, ERROR_BAD_PATHNAME};
  // Shared with everyone: what is made goes into the folder opened here, wherever it is renamed
  // to meanwhile.
  *parent = UniqueHandle(NullIfInvalid(CreateFileW(
      folder.c_str(), kHeldFolderAccess, kHeldFolderShare | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  return Outcome(static_cast<bool>(*parent));
}

}  // namespace

bool IsNotFound(uint32_t error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyExists(uint32_t error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// In UTF-16 throughout: the executable's path need not be GBK at all.
OsResult EnterExecutableFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return Outcome(FALSE);
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t slash = path.size();
  while (slash > 0 && path[slash - 1] != L'\\') --slash;
  if (slash == 0) return {false, ERROR_BAD_PATHNAME};
  // "C:\setup.exe" lives in "C:\", which keeps its backslash.
  const std::size_t end = slash == 3 && path[1] == L':' ? slash : slash - 1;
  path.resize(end);
  path.push_back(L'\0');
  return Outcome(SetCurrentDirectoryW(path.data()));
}

namespace {

// Set to go when `file` (open with DELETE access) closes, and closed.
OsResult RemoveWhenClosed(UniqueHandle file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    return Outcome(FALSE);
  }
  return Outcome(CloseHandle(file.release()));
}

}  // namespace

// Opened alone, with DELETE access and no sharing, the file cannot be in anyone else's hands;
// its disposition is set through that handle, so that it goes when the handle closes, and a
// read-only file refuses it. The link itself, not its target, is opened.
OsResult RemoveFileNow(std::string_view path) {
  UniqueHandle file;
  const OsResult opened = Open(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, &file);
  return opened.ok ? RemoveWhenClosed(std::move(file)) : opened;
}

OsResult File::RemoveFileIn(const File& folder, std::string_view name) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  UniqueHandle file;
  const OsResult opened = OpenIn(folder.handle_.get(), View(*wide), DELETE, 0, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE, 0, Protection::kInherited, &file);
  return opened.ok ? RemoveWhenClosed(std::move(file)) : opened;
}

bool PathExists(std::string_view path) {
  const std::optional<WideText> name = WideName(path);
  return name && GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES;
}

OsResult CreateFolder(std::string_view path, Protection protection) {
  UniqueHandle parent, made;
  std::wstring name;
  const OsResult opened = OpenParentOf(path, &parent, &name);
  if (!opened.ok) return opened;
  return CreateIn(parent.get(), name, true, kHeldFolderAccess, kHeldFolderShare,
                  FILE_ATTRIBUTE_NORMAL, protection, &made);
}

std::optional<std::string> FullPath(std::string_view path, std::size_t limit) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return std::nullopt;
  std::vector<wchar_t> units(limit);
  const DWORD n =
      GetFullPathNameW(name->c_str(), static_cast<DWORD>(units.size()), units.data(), nullptr);
  return Narrowed(units, n, limit);
}

std::optional<uint64_t> DosDateTimeToUtc(uint32_t dosDateTime) {
  FILETIME asFileTime;
  SYSTEMTIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime),
                             &asFileTime) ||
      !FileTimeToSystemTime(&asFileTime, &local)) {
    return std::nullopt;
  }
  // The current zone with the daylight-saving rule for the date itself, not today's offset as
  // LocalFileTimeToFileTime would take.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return std::nullopt;
  FILETIME result;
  if (!SystemTimeToFileTime(&utc, &result)) return std::nullopt;
  return ToTicks(result);
}

namespace {

// A file made for writing only, shared with nobody.
constexpr ACCESS_MASK kNewFileAccess = GENERIC_WRITE;

ULONG CreationAttributes(uint32_t attributes) {
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

OsResult File::CreateNew(std::string_view path, uint32_t attributes, Protection protection,
                         File* out) {
  UniqueHandle parent;
  std::wstring name;
  const OsResult opened = OpenParentOf(path, &parent, &name);
  if (!opened.ok) return opened;
  return CreateIn(parent.get(), name, false, kNewFileAccess, 0, CreationAttributes(attributes),
                  protection, &out->handle_);
}

// A second open of the file succeeds only if it shares what this handle does (writing) and
// asks for nothing this handle does not share (it shares reading only): so every later open for
// writing, for appending, or with DELETE access (which renaming, replacing and removing need)
// fails with a sharing violation while this is open (Microsoft Learn, "CreateFileW function",
// dwShareMode; "Creating and Opening Files", the table of share modes). FILE_CREATE makes a file
// that did not exist, so no open of it is older than this one; renaming another file over it
// needs DELETE access to it too ("MoveFileExW function", MOVEFILE_REPLACE_EXISTING; [MS-FSA]
// 2.1.5.14.11, a target that is open cannot be replaced).
OsResult File::CreateNewHeld(std::string_view path, Protection protection, File* out) {
  UniqueHandle parent;
  std::wstring name;
  const OsResult opened = OpenParentOf(path, &parent, &name);
  if (!opened.ok) return opened;
  return CreateIn(parent.get(), name, false, kNewFileAccess, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL,
                  protection, &out->handle_);
}

OsResult File::CreateNewIn(const File& folder, std::string_view name, uint32_t attributes,
                           Protection protection, File* out) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  return CreateIn(folder.handle_.get(), View(*wide), false, kNewFileAccess, 0,
                  CreationAttributes(attributes), protection, &out->handle_);
}

OsResult File::OpenForReading(std::string_view path, File* out) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL, &out->handle_);
}

// Without FILE_SHARE_DELETE, nobody else can open the folder for delete access until this is
// closed (Microsoft Learn, "CreateFileW function", dwShareMode), and renaming or removing it
// needs that access ("File Security and Access Rights": DELETE). Only opens that read, write or
// delete data take part in sharing, so the listing access is what makes the hold count; Wine
// enforces the same between its processes.
// Sharing cannot keep out everything, though: it governs only opens for reading, writing,
// executing or deleting data ([MS-FSA] 2.1.5.1.2, "Algorithm to Check Sharing Access to an
// Existing Stream or Directory"), so a handle that someone opened before with
// FILE_WRITE_ATTRIBUTES alone stays usable, and that access suffices to make an empty folder a
// junction ([MS-FSA] 2.1.5.10.37, FSCTL_SET_REPARSE_POINT). Refusing to share writing would not
// change that, so the held folders share it, and every creation in one is made through its
// handle after the handle has shown it is still a plain folder (CheckFolderForCreation).
OsResult File::OpenFolderHeld(std::string_view path, bool changeDacl, File* out) {
  return Open(path, kHeldFolderAccess | (changeDacl ? WRITE_DAC : 0), kHeldFolderShare,
              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
}

OsResult File::OpenFolderHeldIn(const File& folder, std::string_view name, bool changeDacl,
                                File* out) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  return OpenIn(folder.handle_.get(), View(*wide), kHeldFolderAccess | (changeDacl ? WRITE_DAC : 0),
                kHeldFolderShare, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, 0, Protection::kInherited,
                &out->handle_);
}

OsResult File::CreateFolderIn(const File& folder, std::string_view name, Protection protection,
                              File* out) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  return CreateIn(folder.handle_.get(), View(*wide), true, kHeldFolderAccess, kHeldFolderShare,
                  FILE_ATTRIBUTE_NORMAL, protection, &out->handle_);
}

namespace {

constexpr ACCESS_MASK kReplacingAccess = GENERIC_READ | GENERIC_WRITE | READ_CONTROL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kAttributesAccess =
    FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL;
constexpr ACCESS_MASK kAttributesReadAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;

}  // namespace

OsResult File::OpenForReplacing(std::string_view path, File* out) {
  return Open(path, kReplacingAccess, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
}

OsResult File::OpenForReplacingIn(const File& folder, std::string_view name, File* out) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  return OpenIn(folder.handle_.get(), View(*wide), kReplacingAccess, 0, FILE_OPEN,
                FILE_OPEN_FOR_BACKUP_INTENT, 0, Protection::kInherited, &out->handle_);
}

// Wine refuses FILE_WRITE_ATTRIBUTES on a read-only file (Windows grants it), but sets the
// attributes through a handle without it, as its own SetFileAttributes does.
OsResult File::OpenForAttributes(std::string_view path, File* out) {
  const OsResult opened = Open(path, kAttributesAccess, kShareAll, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
  if (opened.ok || opened.error != ERROR_ACCESS_DENIED) return opened;
  return Open(path, kAttributesReadAccess, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
              &out->handle_);
}

OsResult File::OpenForAttributesIn(const File& folder, std::string_view name, File* out) {
  const std::optional<WideText> wide = ComponentName(name);
  if (!wide) return NameError(name);
  for (const ACCESS_MASK access : {kAttributesAccess, kAttributesReadAccess}) {
    const OsResult opened =
        OpenIn(folder.handle_.get(), View(*wide), access, kShareAll, FILE_OPEN,
               FILE_OPEN_FOR_BACKUP_INTENT, 0, Protection::kInherited, &out->handle_);
    if (opened.ok || opened.error != ERROR_ACCESS_DENIED) return opened;
  }
  return {false, ERROR_ACCESS_DENIED};
}

OsResult File::Close() {
  if (!handle_) return {true, 0};
  return Outcome(CloseHandle(handle_.release()));
}

OsResult File::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_.get(), p, static_cast<DWORD>(size), &written, nullptr)) {
      return Outcome(FALSE);
    }
    if (written == 0) return {false, ERROR_WRITE_FAULT};
    p += written;
    size -= written;
  }
  return {true, 0};
}

OsResult File::Read(void* data, std::size_t size, std::size_t* got) {
  char* p = static_cast<char*>(data);
  *got = 0;
  while (*got < size) {
    DWORD n = 0;
    if (!ReadFile(handle_.get(), p + *got, static_cast<DWORD>(size - *got), &n, nullptr)) {
      return Outcome(FALSE);
    }
    if (n == 0) break;
    *got += n;
  }
  return {true, 0};
}

OsResult File::Flush() { return Outcome(FlushFileBuffers(handle_.get())); }

OsResult File::Seek(int64_t offset, Origin origin, uint64_t* position) {
  const DWORD method = origin == Origin::kBegin     ? FILE_BEGIN
                       : origin == Origin::kCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance, moved;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_.get(), distance, &moved, method)) return Outcome(FALSE);
  *position = static_cast<uint64_t>(moved.QuadPart);
  return {true, 0};
}

bool File::IsDiskFile() const { return GetFileType(handle_.get()) == FILE_TYPE_DISK; }

OsResult File::SetAttributes(uint32_t attributes, const FileTimes& times) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  const auto put = [](const std::optional<uint64_t>& time, LARGE_INTEGER* slot) {
    if (time) slot->QuadPart = static_cast<LONGLONG>(*time);
  };
  put(times.creation, &basic.CreationTime);
  put(times.lastAccess, &basic.LastAccessTime);
  put(times.lastWrite, &basic.LastWriteTime);
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return Outcome(SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof basic));
}

OsResult File::Truncate() {
  uint64_t position = 0;
  const OsResult moved = Seek(0, Origin::kBegin, &position);
  return moved.ok ? Outcome(SetEndOfFile(handle_.get())) : moved;
}

std::optional<Standing> File::Query() const { return StandingOf(handle_.get()); }

std::optional<std::string> File::FinalPath(std::size_t limit) const {
  std::vector<wchar_t> units(limit);
  const DWORD n =
      GetFinalPathNameByHandleW(handle_.get(), units.data(), static_cast<DWORD>(units.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return Narrowed(units, n, limit);
}

BackgroundFlushes::~BackgroundFlushes() {
  Wait(INFINITE);
  {
    Monitor::Held held(monitor_);
    ending_ = true;
    held.Announce();
  }
  for (std::size_t i = 0; i < started_; ++i) WaitForSingleObject(threads_[i].get(), INFINITE);
}

// A small stack: a flush needs little.
constexpr SIZE_T kFlushStackBytes = 64 << 10;

void BackgroundFlushes::Start(std::size_t threads) {
  for (; started_ < std::min(threads, kThreads); ++started_) {
    threads_[started_] = StartThread(Work, this, kFlushStackBytes);
    if (!threads_[started_]) break;
  }
}

void BackgroundFlushes::Hand(File file, uint32_t attributes, const FileTimes& times) {
  held_.push_back({std::move(file), attributes, times});
}

// The attributes and times, then the flush. Times the volume cannot hold (FAT keeps none before
// 1980) fail the whole call; the attributes are then set alone. Neither outcome fails the
// file: its data is complete.
bool BackgroundFlushes::Complete(Written& written) {
  File& file = written.file;
  if (!file.IsDiskFile() || !file.SetAttributes(written.attributes, written.times).ok) {
    file.SetAttributes(written.attributes);
  }
  return file.Flush().ok && file.Close().ok;
}

DWORD WINAPI BackgroundFlushes::Work(void* context) {
  BackgroundFlushes* self = static_cast<BackgroundFlushes*>(context);
  for (;;) {
    Written written{};
    {
      Monitor::Held held(self->monitor_);
      held.WaitFor([&] { return self->ending_ || !self->waiting_.empty(); }, INFINITE);
      if (self->waiting_.empty()) return 0;
      written = std::move(self->waiting_.back());
      self->waiting_.pop_back();
    }
    const bool flushed = Complete(written);
    Monitor::Held held(self->monitor_);
    --self->inHand_;
    self->failed_ = self->failed_ || !flushed;
    held.Announce();
  }
}

bool BackgroundFlushes::Wait(uint32_t ms) {
  if (!held_.empty()) {
    Start((held_.size() + kFilesPerThread - 1) / kFilesPerThread);
    Monitor::Held held(monitor_);
    for (Written& written : held_) waiting_.push_back(std::move(written));
    inHand_ += held_.size();
    held_.clear();
    if (started_ == 0) {
      for (Written& written : waiting_) failed_ = !Complete(written) || failed_;
      inHand_ -= waiting_.size();
      waiting_.clear();
    }
    held.Announce();
  }
  Monitor::Held held(monitor_);
  return held.WaitFor([&] { return inHand_ == 0; }, ms);
}

bool BackgroundFlushes::AllFlushed() {
  Monitor::Held held(monitor_);
  return !failed_;
}

}  // namespace rt
