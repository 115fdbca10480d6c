#include "tests/fuzz/seeds.h"

#include <cstdint>
#include <vector>

#include "tests/support/zip_writer.h"

namespace fuzz {
namespace {

using support::Entry;
using support::File;
using support::Folder;

// The extended timestamp with `times` times from 2015-11-28 08:44:14 UTC on.
std::string Ut(uint8_t flags, int times) {
  std::vector<int32_t> values;
  for (int i = 0; i < times; ++i) values.push_back(1448700254 + i);
  return support::UtBlock(flags, values);
}

std::string Build(const std::vector<Entry>& entries, const std::string& comment = "") {
  support::Options options;
  options.comment = comment;
  return support::Build(entries, options);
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
    Entry readme = File("Velmora/readme.txt", Text(40));
    readme.localExtra = Ut(3, 2);
    Entry sub =
        File("Velmora/\xCA\xBE\xC0\xFD/01_\xCE\xCA\xBA\xF2.cpp", Text(15));  // 示例/01_问候.cpp
    sub.localExtra = Ut(7, 3);
    Entry stored = File("Velmora/stored.bin", std::string("\0\1\2\3stored", 10));
    stored.method = 0;
    seeds.push_back(Build({Folder("Velmora/"), readme, stored, Folder("Velmora/\xCA\xBE\xC0\xFD/"),
                           sub, File("Velmora/last.txt", "")}));
  }
  // Data descriptors, a UT block shorter than its flags announce, an unknown block first.
  {
    Entry a = File("d/a.txt", Text(30));
    a.descriptor = true;
    a.localExtra = support::ExtraBlock(0xCAFE, "xy") + Ut(7, 1);
    Entry b = File("d/b.txt", "bbbb");
    b.method = 0;
    b.descriptor = true;
    seeds.push_back(Build({Folder("d/"), a, b}, "an archive comment"));
  }
  // ZIP64 extra blocks in both headers, an NTFS block, DOS attributes, no folder entries.
  {
    std::string zip64;
    support::Put32(zip64, 5);
    support::Put32(zip64, 0);
    support::Put32(zip64, 5);
    support::Put32(zip64, 0);
    Entry a = File("x/y/z.txt", "hello");
    a.method = 0;
    a.external = 0x21;
    a.localExtra = support::ExtraBlock(0x0001, zip64);
    a.centralExtra =
        support::ExtraBlock(0x0001, zip64) + support::ExtraBlock(0x000A, std::string(32, '\0'));
    Entry b = File("x/hidden.dat", Text(5));
    b.external = 0x27;
    seeds.push_back(Build({a, b}));
  }
  // One deflated file larger than the data buffer, highly compressible.
  seeds.push_back(Build({File("big.txt", std::string(200000, 'a') + Text(100))}));
  // 16 MiB from 16 KiB: memory must not grow with the size of an entry.
  Entry zeros = File("z/zeros.bin", std::string(1u << 16, '\0'));
  zeros.repeat = 256;
  seeds.push_back(Build({Folder("z/"), zeros}));
  return seeds;
}

}  // namespace fuzz
