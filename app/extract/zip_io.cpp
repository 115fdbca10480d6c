#include "app/extract/zip_io.h"

#include <minizip/ioapi.h>

#include <algorithm>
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

// The archive is read from the file in pieces this large at least; minizip's own reads of entry
// data (16 KiB) and of headers (a byte at a time) are served from them.
constexpr std::size_t kReadBufferSize = 64 * 1024;

// One open archive file as minizip's stream: the file, the error code of its last failure, and
// the piece of it last read, from `bufferStart`; minizip's position in the file.
struct Stream {
  File file;
  uint32_t error = 0;
  std::vector<char> buffer;
  uint64_t bufferStart = 0;
  std::size_t buffered = 0;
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
  s->buffer.resize(kReadBufferSize);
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

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  Stream* s = AsStream(stream);
  char* out = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < size) {
    if (s->position >= s->bufferStart && s->position < s->bufferStart + s->buffered) {
      const std::size_t from = static_cast<std::size_t>(s->position - s->bufferStart);
      const std::size_t n = std::min<std::size_t>(size - done, s->buffered - from);
      std::memcpy(out + done, s->buffer.data() + from, n);
      done += n;
      s->position += n;
      continue;
    }
    std::size_t got = 0;
    if (size - done >= s->buffer.size()) {  // large enough to go straight to its place
      if (!ReadAt(s, s->position, out + done, size - done, &got)) break;
      done += got;
      s->position += got;
      break;
    }
    s->buffered = 0;
    if (!ReadAt(s, s->position, s->buffer.data(), s->buffer.size(), &got) || got == 0) break;
    s->bufferStart = s->position;
    s->buffered = got;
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
