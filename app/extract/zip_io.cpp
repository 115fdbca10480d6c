#include "app/extract/zip_io.h"

#include <minizip/ioapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "runtime/win32/files.h"

namespace extract {
namespace {

using rt::File;
using rt::OsResult;

// The archive is read from the file in pieces, and minizip's own reads of entry data (16 KiB) and
// of headers (a byte at a time) are served from them. Its reading moves back and forth between
// the central directory and each entry's local header and data, so two windows on the file are
// kept, and the one used less recently is moved: each of the two places is read on in its own.
// A window read where none ended starts at a page (a local header with its name and extra field
// rarely needs more) and grows, read after read in a row, to 64 KiB: counting the entries reads
// a page at each local header, where one window read 64 KiB there and 64 KiB again at the central
// directory.
constexpr std::size_t kFirstReadSize = 4 * 1024;
constexpr std::size_t kWindowSize = 64 * 1024;

struct Window {
  std::vector<char> bytes;
  uint64_t start = 0;
  std::size_t filled = 0;

  bool Holds(uint64_t at) const { return at >= start && at - start < filled; }
  bool EndsAt(uint64_t at) const { return filled != 0 && start + filled == at; }
};

// One open archive file as minizip's stream: the file, the error code of its last failure, the
// two windows and which of them was used last; minizip's position in the file.
struct Stream {
  File file;
  uint32_t error = 0;
  std::array<Window, 2> windows;
  std::size_t recent = 0;
  uint64_t position = 0;
};

Stream* AsStream(voidpf stream) { return static_cast<Stream*>(stream); }

voidpf ZCALLBACK OpenStream(voidpf, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  File file;
  if (!File::OpenForReading(static_cast<const char*>(filename), &file).ok) return nullptr;
  Stream* s = new (std::nothrow) Stream;
  if (!s) return nullptr;
  s->file = std::move(file);
  for (Window& window : s->windows) window.bytes.resize(kWindowSize);
  return s;
}

// Up to `size` bytes of the file from `at` into `data`; false when the file fails.
bool ReadAt(Stream* s, uint64_t at, char* data, std::size_t size, std::size_t* got) {
  uint64_t position = 0;
  OsResult r = s->file.Seek(static_cast<int64_t>(at), File::Origin::kBegin, &position);
  if (r.ok) r = s->file.Read(data, size, got);
  if (!r.ok) s->error = r.error;
  return r.ok;
}

// The window that holds the stream's position, if one does.
const Window* WindowAtPosition(Stream* s) {
  for (std::size_t i = 0; i < s->windows.size(); ++i) {
    if (s->windows[i].Holds(s->position)) {
      s->recent = i;
      return &s->windows[i];
    }
  }
  return nullptr;
}

// A window moved to the stream's position and read: the one that ends there, read on with twice
// its size, or else the one used less recently. Null when the file fails or ends there.
const Window* MoveWindow(Stream* s) {
  std::size_t i = 1 - s->recent;
  std::size_t size = kFirstReadSize;
  for (std::size_t k = 0; k < s->windows.size(); ++k) {
    if (s->windows[k].EndsAt(s->position)) {
      i = k;
      size = std::min(2 * s->windows[k].filled, kWindowSize);
    }
  }
  Window& window = s->windows[i];
  window.filled = 0;
  std::size_t got = 0;
  if (!ReadAt(s, s->position, window.bytes.data(), size, &got) || got == 0) return nullptr;
  window.start = s->position;
  window.filled = got;
  s->recent = i;
  return &window;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  Stream* s = AsStream(stream);
  char* out = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < size) {
    const Window* window = WindowAtPosition(s);
    if (!window && size - done >= kWindowSize) {  // large enough to go straight to its place
      std::size_t got = 0;
      if (ReadAt(s, s->position, out + done, size - done, &got)) {
        done += got;
        s->position += got;
      }
      break;
    }
    if (!window && !(window = MoveWindow(s))) break;
    const std::size_t from = static_cast<std::size_t>(s->position - window->start);
    const std::size_t n = std::min<std::size_t>(size - done, window->filled - from);
    std::memcpy(out + done, window->bytes.data() + from, n);
    done += n;
    s->position += n;
  }
  return static_cast<uLong>(done);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return AsStream(stream)->position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  Stream* s = AsStream(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s->position = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: s->position += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: {
      uint64_t end = 0;
      const OsResult r = s->file.Seek(0, File::Origin::kEnd, &end);
      if (!r.ok) {
        s->error = r.error;
        return -1;
      }
      s->position = end + offset;
      return 0;
    }
    default: return -1;
  }
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
  delete AsStream(stream);
  return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream) { return AsStream(stream)->error != 0; }

}  // namespace

Archive OpenArchive(const std::string& path) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  functions.opaque = nullptr;
  return Archive(unzOpen2_64(path.c_str(), &functions));
}

}  // namespace extract
