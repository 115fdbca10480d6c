// The tests' ZIP writer: small archives written byte by byte, with every field open to change.
// Pure (no Windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

// Little-endian fields as ZIP records hold them, appended to `out`.
void Put16(std::string& out, uint32_t v);
void Put32(std::string& out, uint32_t v);

// A DOS date (high half) and time (low half).
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

struct Entry {
  std::string name;
  std::string data;     // uncompressed
  uint32_t repeat = 1;  // the content is `data` this many times over, never held whole
  uint16_t method = 8;  // 8: deflated here; any other: data stored as it is
  uint16_t flags = 0;
  uint32_t external = 0x81A40000;  // a Unix rw-r--r-- file
  uint32_t dosDateTime = DosDateTime(2015, 11, 28, 9, 24, 14);
  std::string localExtra;
  std::string centralExtra;
  bool descriptor = false;                // sizes and CRC-32 after the data (flag bit 3)
  std::optional<uint32_t> crc;            // the stored CRC-32 instead of the real one
  std::optional<uint32_t> size;           // the stored uncompressed size instead of the real one
  std::optional<uint16_t> localMethod;    // the local header's method instead of `method`
  std::optional<std::string> compressed;  // the stored data instead of the compressed `data`
};

Entry Folder(const std::string& name);
Entry File(const std::string& name, const std::string& data);

struct Options {
  std::string prepend;                 // bytes before the first local header (offsets kept)
  std::optional<uint16_t> entryCount;  // the end record's count instead of the real one
  uint16_t diskNumber = 0;
  bool withoutEndRecord = false;
  std::string comment;  // the archive comment after the end record
};

std::string Build(const std::vector<Entry>& entries, const Options& options = {});

// An extra block: 2-byte ID, 2-byte data size, the data.
std::string ExtraBlock(uint16_t id, const std::string& data);
// An extended-timestamp ("UT") extra block with the given flags and times.
std::string UtBlock(uint8_t flags, const std::vector<int32_t>& times);

}  // namespace support
