// Files and folders by GBK name, through the …W functions: one thin wrapper per call, each
// returning its outcome with the error code of a failure. A name that is not exactly GBK (see
// text.h) reaches no file function: the call fails with ERROR_NO_UNICODE_TRANSLATION.
//
// Whatever is created is made relative to an open handle of its folder (NtCreateFile with
// RootDirectory), never through a path that a link could steer: the folder's handle is checked
// first (still a folder, no reparse point), and the handle of what was made is checked before
// anyone writes through it (see MayCreateIn, IsMadeAsAsked). On Windows CREATE_NEW by path
// follows a link in the last component and creates its target (Microsoft Learn, "CreateFileW
// function", CREATE_NEW and FILE_FLAG_OPEN_REPARSE_POINT; "Symbolic Link Effects on File Systems
// Functions"); FILE_CREATE relative to a folder handle makes that very name or nothing. The "…In"
// functions take `name` as one component, as the file system stores it (Windows' trimming of
// trailing dots and spaces already applied once, as in a path that FullPath gave), and open or
// make it in the open `folder`; a link or junction there is opened itself, never followed. A name
// that is empty or holds a backslash fails with ERROR_INVALID_NAME.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/win32/handles.h"
#include "runtime/win32/os_result.h"
#include "runtime/win32/security.h"
#include "runtime/win32/threads.h"

namespace rt {

// Removes the file (or link) at `path` only if it can go at once: nobody else has it open, with
// whatever sharing, and it is neither read-only nor a folder. Otherwise it stays exactly as it
// was. (DeleteFile on a file held open with delete sharing only marks it for deletion: the name
// stays taken until the holder closes it, and the file is then lost; Microsoft Learn,
// "DeleteFileW function", Remarks.) Gone when this succeeds.
OsResult RemoveFileNow(std::string_view path);

// Makes the running executable's folder the current folder.
OsResult EnterExecutableFolder();

// Something (a file or a folder) exists at `path`.
bool PathExists(std::string_view path);

// A new folder with the DACL of `protection` from its creation on, made in the folder that
// `path`, made full, names (see File::CreateNew).
OsResult CreateFolder(std::string_view path, Protection protection);

// The path Windows makes of `path` (the current folder put in front, "." and ".." resolved), as
// GBK; nothing when it fails, does not convert back exactly or holds `limit` bytes or more.
std::optional<std::string> FullPath(std::string_view path, std::size_t limit);

bool IsAlreadyExists(uint32_t error);

// File times as 100 ns ticks since 1601-01-01 UTC; absent ones are left as they are.
struct FileTimes {
  std::optional<uint64_t> creation;
  std::optional<uint64_t> lastAccess;
  std::optional<uint64_t> lastWrite;
};

// A DOS date (high half) and time (low half), local time, as a UTC file time, by the time-zone
// rules in force on that date (summer time for a summer date, whatever today's is); nothing when
// the fields do not form a valid date and time.
std::optional<uint64_t> DosDateTimeToUtc(uint32_t dosDateTime);

// An open file or folder handle, closed when the object goes.
class File {
 public:
  // A file that must not exist yet (not even as a dangling link), for writing only, shared with
  // nobody, with `attributes` (FILE_ATTRIBUTE_* bits, which are the DOS attribute bits; 0: a plain
  // file) and the DACL of `protection` from its creation on. `path` is made full once, as Windows
  // makes a path it is given; the file is made through a handle of the folder that names, opened
  // as it stands (a link or junction in its place is refused).
  static OsResult CreateNew(std::string_view path, uint32_t attributes, Protection protection,
                            File* out);
  // The same, but shared with readers (who must share writing with this handle): from its
  // creation until this closes nobody else writes, truncates, renames, replaces or removes the
  // file, and nobody can have opened it before. What was written through this is what it holds.
  static OsResult CreateNewHeld(std::string_view path, Protection protection, File* out);
  // The same, as `name` in the open `folder`.
  static OsResult CreateNewIn(const File& folder, std::string_view name, uint32_t attributes,
                              Protection protection, File* out);
  // An existing file for reading, shared with readers and writers: who else may write the file
  // is decided by whoever holds it (see CreateNewHeld), never by this open.
  static OsResult OpenForReading(std::string_view path, File* out);
  // An existing folder (or whatever is at `path`, links followed), held: listed and shared with
  // readers and writers but not for deletion, so that while this is open it cannot be renamed,
  // removed or replaced. For its owner; `changeDacl`: also for Protect.
  static OsResult OpenFolderHeld(std::string_view path, bool changeDacl, File* out);
  // The same for `name` in the open `folder`; a link or junction there is opened itself.
  static OsResult OpenFolderHeldIn(const File& folder, std::string_view name, bool changeDacl,
                                   File* out);
  // A new folder `name` (one component, as in a normalised path) inside the open `folder`, made
  // and held (as OpenFolderHeld) in one step, with the DACL of `protection` from its creation
  // on: there is no moment at which it exists unheld.
  static OsResult CreateFolderIn(const File& folder, std::string_view name, Protection protection,
                                 File* out);
  // An existing file (or folder, links followed) to be replaced in place:
  // for reading and writing its data and attributes, its owner, shared with nobody, so that its
  // name stays its own while this is open. Fails on a read-only file.
  static OsResult OpenForReplacing(std::string_view path, File* out);
  // The same for `name` in the open `folder`; a link there is opened itself.
  static OsResult OpenForReplacingIn(const File& folder, std::string_view name, File* out);
  // Whatever is at `path` (links followed), for its attributes and owner only, whoever has it
  // open.
  static OsResult OpenForAttributes(std::string_view path, File* out);
  // The same for `name` in the open `folder`; a link there is opened itself.
  static OsResult OpenForAttributesIn(const File& folder, std::string_view name, File* out);
  // Removes the file (or link) `name` in the open `folder` as RemoveFileNow does.
  static OsResult RemoveFileIn(const File& folder, std::string_view name);

  bool IsOpen() const { return static_cast<bool>(handle_); }
  // CloseHandle; closed afterwards whatever the outcome.
  OsResult Close();

  // Writes all `size` bytes.
  OsResult Write(const void* data, std::size_t size);
  enum class Origin { kBegin, kCurrent, kEnd };
  // Moves the file pointer; `position` gets the new one, from the start of the file.
  OsResult Seek(int64_t offset, Origin origin, uint64_t* position);
  // Reads up to `size` bytes, fewer only at the end of the file.
  OsResult Read(void* data, std::size_t size, std::size_t* got);
  // What was written through this handle is on the disk (FlushFileBuffers).
  OsResult Flush();
  bool IsDiskFile() const;
  // FILE_ATTRIBUTE_* bits (0: normal), and the times of `times` in the same call; absent times
  // stay as they are.
  OsResult SetAttributes(uint32_t attributes, const FileTimes& times = {});
  // Cuts the file to zero length; the file pointer goes to its start.
  OsResult Truncate();
  std::optional<Owner> FindOwner() const { return OwnerOf(handle_.get()); }
  OsResult Protect(Protection protection) { return rt::Protect(handle_.get(), protection); }
  std::optional<Standing> Query() const;
  // Where the handle leads, links and junctions followed, as GBK (with the \\?\ prefix that
  // Windows puts before it); nothing when it does not convert back exactly or holds `limit`
  // bytes or more.
  std::optional<std::string> FinalPath(std::size_t limit) const;

 private:
  UniqueHandle handle_;
};

// Files whose data must be on the disk before the owner goes on. Each file handed stays open
// here, shared with nobody, until the owner asks for the flushes; then every file held is
// completed, flushed (File::Flush) and closed on threads of this object's own, many at once.
// Flushes that wait together cost little more than one, but a flush that runs while the owner
// creates files slows every creation (on ext4 under Wine, 10,000 creations took 2 to 5 times as
// long beside the flushes as alone). The threads start with the first flushes, as many
// as the files held need; the object waits for every flush and ends them when it goes.
class BackgroundFlushes {
 public:
  BackgroundFlushes() = default;
  ~BackgroundFlushes();
  BackgroundFlushes(const BackgroundFlushes&) = delete;
  BackgroundFlushes& operator=(const BackgroundFlushes&) = delete;

  // `file` (open for writing, written) held until the next Wait, then completed: `attributes`
  // (as File::SetAttributes takes them) and, on a disk file, `times`, then flushed and closed.
  void Hand(File file, uint32_t attributes, const FileTimes& times);
  // The files handed since the last Wait.
  std::size_t Held() const { return held_.size(); }
  // Starts the flushes of the files held (flushed and closed right here when no thread can be
  // started), then waits up to `ms` until every file handed so far is flushed and closed: true
  // when that is so.
  bool Wait(uint32_t ms);
  // Every flush that has ended succeeded.
  bool AllFlushed();

 private:
  static constexpr std::size_t kThreads = 16;
  // A thread for every so many files flushed at once: a few files need few threads.
  static constexpr std::size_t kFilesPerThread = 16;
  static DWORD WINAPI Work(void* self);
  void Start(std::size_t threads);

  struct Written {
    File file;
    uint32_t attributes;
    FileTimes times;
  };
  static bool Complete(Written& written);

  std::vector<Written> held_;  // the owner's alone
  Monitor monitor_;
  std::vector<Written> waiting_;
  std::size_t inHand_ = 0;  // waiting or being flushed
  bool failed_ = false;
  bool ending_ = false;
  std::array<UniqueHandle, kThreads> threads_;
  std::size_t started_ = 0;
};

}  // namespace rt
