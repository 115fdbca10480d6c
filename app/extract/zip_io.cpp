#include "app/extract/zip_io.h"

#include <minizip/ioapi.h>

#include <cstdint>
#include <new>
#include <utility>

#include "runtime/win32/files.h"

namespace extract {
namespace {

using rt::File;
using rt::OsResult;

// One open archive file as minizip's stream: the file and the error code of its last failure.
struct Stream {
  File file;
  uint32_t error = 0;
};

Stream* AsStream(voidpf stream) { return static_cast<Stream*>(stream); }

voidpf ZCALLBACK OpenStream(voidpf, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  File file;
  if (!File::OpenForReading(static_cast<const char*>(filename), &file).ok) return nullptr;
  Stream* s = new (std::nothrow) Stream;
  if (!s) return nullptr;
  s->file = std::move(file);
  return s;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buf, uLong size) {
  Stream* s = AsStream(stream);
  std::size_t got = 0;
  const OsResult r = s->file.Read(buf, size, &got);
  if (!r.ok) s->error = r.error;
  return static_cast<uLong>(got);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
  Stream* s = AsStream(stream);
  uint64_t position = 0;
  const OsResult r = s->file.Seek(0, File::Origin::kCurrent, &position);
  if (!r.ok) {
    s->error = r.error;
    return static_cast<ZPOS64_T>(-1);
  }
  return position;
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  File::Origin from;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: from = File::Origin::kBegin; break;
    case ZLIB_FILEFUNC_SEEK_CUR: from = File::Origin::kCurrent; break;
    case ZLIB_FILEFUNC_SEEK_END: from = File::Origin::kEnd; break;
    default: return -1;
  }
  Stream* s = AsStream(stream);
  uint64_t position = 0;
  const OsResult r = s->file.Seek(static_cast<int64_t>(offset), from, &position);
  if (!r.ok) {
    s->error = r.error;
    return -1;
  }
  return 0;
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
