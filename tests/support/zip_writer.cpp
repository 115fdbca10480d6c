#include "tests/support/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace support {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}

namespace {

// `data` repeated `repeat` times, raw deflate, piece by piece.
std::string RawDeflate(const std::string& data, uint32_t repeat) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out;
  char piece[16384];
  for (uint32_t i = 0; i < repeat; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(piece);
      z.avail_out = sizeof piece;
      if (deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out.append(piece, sizeof piece - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

uint32_t Crc(const std::string& data, uint32_t repeat) {
  uLong crc = crc32(0, nullptr, 0);
  for (uint32_t i = 0; i < repeat; ++i)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return static_cast<uint32_t>(crc);
}

}  // namespace

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = (year - 1980) << 9 | month << 5 | day;
  const uint32_t time = hour << 11 | minute << 5 | second / 2;
  return date << 16 | time;
}

Entry Folder(const std::string& name) {
  Entry e;
  e.name = name;
  e.method = 0;
  e.external = 0x41ED0010;
  return e;
}

Entry File(const std::string& name, const std::string& data) {
  Entry e;
  e.name = name;
  e.data = data;
  return e;
}

std::string ExtraBlock(uint16_t id, const std::string& data) {
  std::string block;
  Put16(block, id);
  Put16(block, static_cast<uint32_t>(data.size()));
  return block + data;
}

std::string UtBlock(uint8_t flags, const std::vector<int32_t>& times) {
  std::string data(1, static_cast<char>(flags));
  for (int32_t t : times) Put32(data, static_cast<uint32_t>(t));
  return ExtraBlock(0x5455, data);
}

std::string Build(const std::vector<Entry>& entries, const Options& options) {
  std::string body;
  std::string central;
  for (const Entry& e : entries) {
    const std::string stored = e.compressed    ? *e.compressed
                               : e.method == 8 ? RawDeflate(e.data, e.repeat)
                                               : e.data;
    const uint32_t crc = e.crc ? *e.crc : Crc(e.data, e.repeat);
    const uint32_t size = e.size ? *e.size : static_cast<uint32_t>(e.data.size() * e.repeat);
    const uint32_t storedSize = static_cast<uint32_t>(stored.size());
    const uint16_t flags = e.flags | (e.descriptor ? 8 : 0);
    const uint32_t offset = static_cast<uint32_t>(body.size());

    Put32(body, 0x04034B50);
    Put16(body, 20);
    Put16(body, flags);
    Put16(body, e.localMethod ? *e.localMethod : e.method);
    Put32(body, e.dosDateTime);
    Put32(body, e.descriptor ? 0 : crc);
    Put32(body, e.descriptor ? 0 : storedSize);
    Put32(body, e.descriptor ? 0 : size);
    Put16(body, e.name.size());
    Put16(body, e.localExtra.size());
    body += e.name + e.localExtra + stored;
    if (e.descriptor) {
      Put32(body, 0x08074B50);
      Put32(body, crc);
      Put32(body, storedSize);
      Put32(body, size);
    }

    Put32(central, 0x02014B50);
    Put16(central, 0x031E);  // made on Unix
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put32(central, e.dosDateTime);
    Put32(central, crc);
    Put32(central, storedSize);
    Put32(central, size);
    Put16(central, e.name.size());
    Put16(central, e.centralExtra.size());
    Put16(central, 0);  // no comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.external);
    Put32(central, offset);
    central += e.name + e.centralExtra;
  }
  std::string out = options.prepend + body + central;
  if (options.withoutEndRecord) return out;
  const uint16_t count = options.entryCount ? *options.entryCount : entries.size();
  Put32(out, 0x06054B50);
  Put16(out, options.diskNumber);
  Put16(out, options.diskNumber);
  Put16(out, count);
  Put16(out, count);
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, static_cast<uint32_t>(body.size()));
  Put16(out, options.comment.size());
  return out + options.comment;
}

}  // namespace support
