#include "tests/fuzz/seeds.h"

#include <zlib.h>

#include <cstdint>

#include "tests/extract/zip_builder.h"

namespace fuzz {
namespace {

using ziptest::Put16;
using ziptest::Put32;

// `data` repeated `repeat` times, deflated piece by piece: a large entry is never held whole.
std::string RawDeflate(const std::string& data, uint32_t repeat) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char piece[16384];
  for (uint32_t i = 0; i < repeat; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(piece);
      z.avail_out = sizeof piece;
      deflate(&z, flush);
      out.append(piece, sizeof piece - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

uint32_t Crc(const std::string& data, uint32_t repeat) {
  uLong crc = crc32(0, nullptr, 0);
  for (uint32_t i = 0; i < repeat; ++i) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  }
  return static_cast<uint32_t>(crc);
}

struct Item {
  std::string name;
  std::string data;
  uint32_t repeat = 1;  // the content is `data` this many times over
  uint16_t method = 8;
  uint32_t external = 0x81A40000;  // a Unix rw-r--r-- file
  std::string localExtra;
  std::string centralExtra;
  bool descriptor = false;  // sizes and CRC-32 after the data (flag bit 3)
};

Item Folder(const std::string& name) {
  Item f{name, "", 1, 0, 0x41ED0010, "", "", false};
  return f;
}

Item File(const std::string& name, const std::string& data) {
  Item f;
  f.name = name;
  f.data = data;
  return f;
}

std::string Block(uint16_t id, const std::string& data) {
  std::string out;
  Put16(out, id);
  Put16(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

std::string Ut(uint8_t flags, int times) {
  std::string data(1, static_cast<char>(flags));
  for (int i = 0; i < times; ++i) Put32(data, 1448700254u + i);
  return Block(0x5455, data);
}

constexpr uint32_t kDosTime = (35u << 25 | 11u << 21 | 28u << 16) | (9u << 11 | 24u << 5 | 7u);

std::string Build(const std::vector<Item>& items, const std::string& comment = "") {
  std::string out, central;
  for (const Item& it : items) {
    const uint32_t crc = Crc(it.data, it.repeat);
    const uint32_t size = static_cast<uint32_t>(it.data.size() * it.repeat);
    const std::string stored = it.method == 8 ? RawDeflate(it.data, it.repeat) : it.data;
    const uint16_t flags = it.descriptor ? 8 : 0;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    out += "PK\3\4";
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, it.method);
    Put32(out, kDosTime);
    Put32(out, it.descriptor ? 0 : crc);
    Put32(out, it.descriptor ? 0 : static_cast<uint32_t>(stored.size()));
    Put32(out, it.descriptor ? 0 : size);
    Put16(out, static_cast<uint32_t>(it.name.size()));
    Put16(out, static_cast<uint32_t>(it.localExtra.size()));
    out += it.name + it.localExtra + stored;
    if (it.descriptor) {
      out += "PK\7\x08";
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(stored.size()));
      Put32(out, size);
    }
    central += "PK\1\2";
    Put16(central, 0x031E);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, it.method);
    Put32(central, kDosTime);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(stored.size()));
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(it.name.size()));
    Put16(central, static_cast<uint32_t>(it.centralExtra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, it.external);
    Put32(central, offset);
    central += it.name + it.centralExtra;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  out += "PK\5\6";
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(items.size()));
  Put16(out, static_cast<uint32_t>(items.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, static_cast<uint32_t>(comment.size()));
  return out + comment;
}

std::string Text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + " of the text\r\n";
  return text;
}

}  // namespace

std::vector<std::string> BuiltSeeds() {
  std::vector<std::string> seeds;
  // The shape of the payload: a top folder, files, a subfolder with files, one more file.
  {
    Item readme = File("Velmora/readme.txt", Text(40));
    readme.localExtra = Ut(3, 2);
    Item sub =
        File("Velmora/\xCA\xBE\xC0\xFD/01_\xCE\xCA\xBA\xF2.cpp", Text(15));  // 示例/01_问候.cpp
    sub.localExtra = Ut(7, 3);
    Item stored = File("Velmora/stored.bin", std::string("\0\1\2\3stored", 10));
    stored.method = 0;
    seeds.push_back(Build({Folder("Velmora/"), readme, stored, Folder("Velmora/\xCA\xBE\xC0\xFD/"),
                           sub, File("Velmora/last.txt", "")}));
  }
  // Data descriptors, a UT block shorter than its flags announce, an unknown block first.
  {
    Item a = File("d/a.txt", Text(30));
    a.descriptor = true;
    a.localExtra = Block(0xCAFE, "xy") + Ut(7, 1);
    Item b = File("d/b.txt", "bbbb");
    b.method = 0;
    b.descriptor = true;
    seeds.push_back(Build({Folder("d/"), a, b}, "an archive comment"));
  }
  // ZIP64 extra blocks in both headers, an NTFS block, DOS attributes, no folder entries.
  {
    std::string zip64;
    Put32(zip64, 5);
    Put32(zip64, 0);
    Put32(zip64, 5);
    Put32(zip64, 0);
    Item a = File("x/y/z.txt", "hello");
    a.method = 0;
    a.external = 0x21;
    a.localExtra = Block(0x0001, zip64);
    a.centralExtra = Block(0x0001, zip64) + Block(0x000A, std::string(32, '\0'));
    Item b = File("x/hidden.dat", Text(5));
    b.external = 0x27;
    seeds.push_back(Build({a, b}));
  }
  // One deflated file larger than the data buffer, highly compressible.
  seeds.push_back(Build({File("big.txt", std::string(200000, 'a') + Text(100))}));
  // 16 MiB from 16 KiB: memory must not grow with the size of an entry.
  Item zeros = File("z/zeros.bin", std::string(1u << 16, '\0'));
  zeros.repeat = 256;
  seeds.push_back(Build({Folder("z/"), zeros}));
  return seeds;
}

}  // namespace fuzz
