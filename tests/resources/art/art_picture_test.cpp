// The background picture as the program carries it: its segments in order with their fields, its
// Huffman tables against libjpeg's standard ones, a full decode, and its place in the installer.
#include <windows.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "runtime/win32/handles.h"
#include "tests/resources/art/art_test.h"
#include "tests/support/picture.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 1854;

struct Segment {
  uint8_t marker;
  std::vector<uint8_t> payload;  // without the length field
};

// ok is set only when the headers parse through SOS. After a failure the segments read so far
// remain, so callers check ok before they rely on the rest.
struct Walk {
  std::vector<Segment> segments;  // SOI's successors up to and including SOS
  size_t dataBytes = 0;           // entropy-coded data between SOS and EOI
  bool dataHasOnlyStuffedFF = true;
  bool endsWithEoi = false;
  bool ok = false;
};

// Steps from one segment to the next by their length fields until SOS, then examines the rest as a
// single run of coded data. It returns early, with ok still false, as soon as a header does not
// fit.
Walk WalkMarkers(const uint8_t* p, size_t size) {
  Walk w;
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return w;
  size_t pos = 2;
  for (;;) {
    // A marker and its length field take four bytes, which must be there before they are read.
    if (pos + 4 > size || p[pos] != 0xFF) return w;
    const uint8_t marker = p[pos + 1];
    // The length is big-endian and counts its own two bytes but not the marker. The bytes 00 43
    // mean 67, so 65 bytes of payload follow and the next marker is 69 bytes on.
    const size_t length = p[pos + 2] << 8 | p[pos + 3];
    // A length below 2 would make the payload end before it begins.
    if (length < 2 || pos + 2 + length > size) return w;
    w.segments.push_back({marker, std::vector<uint8_t>(p + pos + 4, p + pos + 2 + length)});
    pos += 2 + length;
    // The coded data after SOS has no length field, so the stepping ends here.
    if (marker == 0xDA) break;
  }
  w.endsWithEoi = p[size - 2] == 0xFF && p[size - 1] == 0xD9;
  w.dataBytes = size - 2 - pos;
  for (size_t i = pos; i < size - 2; ++i) {
    // Inside coded data an FF byte is followed by a stuffed 00. A restart marker or a second
    // scan's header breaks that and clears the flag. The last comparison may read the first byte
    // of the closing marker, which is still inside the buffer.
    if (p[i] == 0xFF && p[i + 1] != 0x00) w.dataHasOnlyStuffedFF = false;
  }
  w.ok = true;
  return w;
}

// The committed picture, read from its file.
const std::vector<uint8_t>& Jpeg() {
  // Read once, on the first call, which has to come after main has stored the path. A file that
  // cannot be opened gives an empty vector.
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(PictureFilePath(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// An empty or damaged file gives a walk whose ok is false, which the tests assert first.
const Walk& Picture() {
  static const Walk walk = WalkMarkers(Jpeg().data(), Jpeg().size());
  return walk;
}

// libjpeg reports fatal errors through error_exit, which must not return: jump back to the caller.
struct JumpingErrors {
  // Must stay the first member: libjpeg knows only a pointer to it, and JumpBack casts that
  // pointer to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf back;
};

// The jump runs no destructors. Objects that need one must exist before the setjmp, or be created
// after the last libjpeg call that can fail.
void JumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JumpingErrors*>(cinfo->err)->back, 1);
}

// One libjpeg compression or decompression, its error manager beside it; on the heap, as libjpeg
// keeps a pointer to the error manager.
struct Compression {
  JumpingErrors errors;
  jpeg_compress_struct cinfo;
  unsigned char* buffer = nullptr;  // libjpeg's memory destination, freed with free()
  unsigned long size = 0;
};
struct Decompression {
  JumpingErrors errors;
  jpeg_decompress_struct cinfo;
};
// The libjpeg object goes first, then the output buffer, which jpeg_destroy_compress does not
// free, and last the struct that holds the error manager.
struct EndCompression {
  void operator()(Compression* c) const {
    jpeg_destroy_compress(&c->cinfo);
    std::free(c->buffer);
    delete c;
  }
};
struct EndDecompression {
  void operator()(Decompression* d) const {
    jpeg_destroy_decompress(&d->cinfo);
    delete d;
  }
};
using UniqueCompression = rt::UniqueHandleOf<Compression*, EndCompression>;
using UniqueDecompression = rt::UniqueHandleOf<Decompression*, EndDecompression>;

UniqueCompression StartCompression() {
  UniqueCompression c(new Compression{});
  // The error manager is installed before the create call, because creation can already report
  // errors. jpeg_std_error fills in every handler, so error_exit is replaced after it.
  c.get()->cinfo.err = jpeg_std_error(&c.get()->errors.base);
  c.get()->errors.base.error_exit = JumpBack;
  jpeg_create_compress(&c.get()->cinfo);
  return c;
}

UniqueDecompression StartDecompression() {
  UniqueDecompression d(new Decompression{});
  // Same order as for compression: standard handlers, then the replaced error_exit, then creation.
  d.get()->cinfo.err = jpeg_std_error(&d.get()->errors.base);
  d.get()->errors.base.error_exit = JumpBack;
  jpeg_create_decompress(&d.get()->cinfo);
  return d;
}

// The DHT tables that libjpeg writes with its defaults and no optimisation: the typical tables of
// ITU-T T.81 Annex K, keyed by (class, id).
std::map<std::pair<int, int>, std::vector<uint8_t>> StandardHuffmanTables() {
  // Compresses a tiny grey picture in memory and takes the tables out of the result, so the
  // expected bytes come from libjpeg and not from a list in this test.
  const UniqueCompression compression = StartCompression();
  Compression& c = *compression.get();
  // One row of 16 RGB pixels, used for all 16 lines. The content does not matter, as the tables do
  // not depend on it without optimisation.
  std::vector<uint8_t> row(16 * 3, 0x80);
  // An error in any call below lands here and yields an empty map, which the caller's check for
  // four tables catches. The row and the compression object already exist, so they are destroyed
  // normally.
  if (setjmp(c.errors.back)) return {};
  jpeg_mem_dest(&c.cinfo, &c.buffer, &c.size);
  c.cinfo.image_width = 16;
  c.cinfo.image_height = 16;
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space, so the input fields are set before it. It also sets the coding options,
  // so optimize_coding is set after it.
  jpeg_set_defaults(&c.cinfo);
  c.cinfo.optimize_coding = FALSE;
  // TRUE makes libjpeg write all its tables into the output, where the walk can find them.
  jpeg_start_compress(&c.cinfo, TRUE);
  JSAMPROW rows[1] = {row.data()};
  while (c.cinfo.next_scanline < c.cinfo.image_height) jpeg_write_scanlines(&c.cinfo, rows, 1);
  jpeg_finish_compress(&c.cinfo);
  std::map<std::pair<int, int>, std::vector<uint8_t>> tables;
  for (const Segment& s : WalkMarkers(c.buffer, c.size).segments) {
    if (s.marker != 0xC4) continue;
    // A DHT segment may hold several tables in a row, so the loop continues until the payload is
    // used up.
    for (size_t pos = 0; pos < s.payload.size();) {
      size_t count = 0;
      // The 16 bytes after the class and id byte give the number of codes of each length; their
      // sum is the number of symbols that follow. A table with 12 symbols takes 17 + 12 = 29
      // bytes.
      for (int i = 1; i <= 16; ++i) count += s.payload[pos + i];
      // The class is in the high four bits and the id in the low four: 0x11 is class 1, id 1. That
      // byte becomes the key and is left out of the stored table.
      tables[{s.payload[pos] >> 4, s.payload[pos] & 15}].assign(
          s.payload.begin() + pos + 1, s.payload.begin() + pos + 17 + count);
      pos += 17 + count;
    }
  }
  return tables;
}

TEST(ArtPicture, MarkersInOrder) {
  const Walk& w = Picture();
  ASSERT_TRUE(w.ok);
  std::vector<int> markers;
  for (const Segment& s : w.segments) markers.push_back(s.marker);
  // The other tests pick segments by their position in this list: 0 to 3 are the application
  // segments, 4 and 5 the quantisation tables, 6 the frame, 7 to 10 the Huffman tables and 11 the
  // scan.
  EXPECT_EQ(markers, (std::vector<int>{0xE0, 0xE1, 0xE1, 0xED, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4,
                                       0xC4, 0xDA}));
  EXPECT_TRUE(w.endsWithEoi);
  EXPECT_TRUE(w.dataHasOnlyStuffedFF) << "one scan, no restart markers, nothing after it but EOI";
  EXPECT_GT(w.dataBytes, 10000u);
  RecordProperty("entropy_coded_bytes", static_cast<int>(w.dataBytes));
}

TEST(ArtPicture, JfifExifXmpAndPhotoshopSegments) {
  const Walk& w = Picture();
  ASSERT_TRUE(w.ok);
  ASSERT_GE(w.segments.size(), 4u);
  // The density is big-endian: 01 2C is 300, once for each axis.
  EXPECT_EQ(w.segments[0].payload,
            (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0}))
      << "JFIF 1.01, dots per inch, 300 x 300, no thumbnail";

  const auto& exif = w.segments[1].payload;
  ASSERT_GT(exif.size(), 6u + 8u);
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  ASSERT_EQ(std::string(exif.begin(), exif.begin() + 6), std::string("Exif\0\0", 6));
  // Offsets in the TIFF data count from its own header. Without the six leading bytes they can be
  // used as indexes directly.
  const std::vector<uint8_t> tiff(exif.begin() + 6, exif.end());
  const bool little = tiff[0] == 'I';
  // Reads in the byte order that the file declares. The bytes 2A 00 give 42 in little-endian
  // order, the value checked below.
  auto u16 = [&](size_t at) {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) {
    return little ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16
                  : uint32_t(u16(at)) << 16 | u16(at + 2);
  };
  ASSERT_TRUE((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'));
  ASSERT_EQ(u16(2), 42);
  const uint32_t ifd = u32(4);
  std::map<int, std::pair<uint32_t, uint32_t>> tags;  // tag -> value (SHORT) or rational
  for (int i = 0; i < u16(ifd); ++i) {
    // A two-byte count comes first, then entries of 12 bytes: tag, type, count and value. Entry 1
    // therefore starts at ifd + 14.
    const size_t e = ifd + 2 + 12 * i;
    const int type = u16(e + 2);
    // A SHORT fits into the entry's value field and is read in place.
    if (type == 3) tags[u16(e)] = {u16(e + 8), 0};
    // A rational takes eight bytes and does not fit, so the field holds the offset of its
    // numerator, with the denominator four bytes after it.
    if (type == 5) tags[u16(e)] = {u32(u32(e + 8)), u32(u32(e + 8) + 4)};
  }
  EXPECT_EQ(tags[0x0112], (std::pair<uint32_t, uint32_t>{1, 0})) << "orientation";
  EXPECT_EQ(tags[0x011A], (std::pair<uint32_t, uint32_t>{300, 1})) << "x resolution";
  EXPECT_EQ(tags[0x011B], (std::pair<uint32_t, uint32_t>{300, 1})) << "y resolution";
  EXPECT_EQ(tags[0x0128], (std::pair<uint32_t, uint32_t>{2, 0})) << "unit: inch";

  const std::string xmp(w.segments[2].payload.begin(), w.segments[2].payload.end());
  // Searching backwards from position 0 can match only there, which makes this a prefix test. The
  // length 29 includes the zero that ends the identifier.
  EXPECT_EQ(xmp.rfind(std::string("http://ns.adobe.com/xap/1.0/\0", 29), 0), 0u);
  EXPECT_NE(xmp.find("<?xpacket begin="), std::string::npos);
  EXPECT_NE(xmp.find("<x:xmpmeta"), std::string::npos);
  // The closing tag is 19 characters long and must be the very end of the segment.
  EXPECT_EQ(xmp.rfind("<?xpacket end=\"w\"?>"), xmp.size() - 19);

  const std::string irb(w.segments[3].payload.begin(), w.segments[3].payload.end());
  EXPECT_EQ(irb.rfind(std::string("Photoshop 3.0\0"
                                  "8BIM",
                                  18),
                      0),
            0u);
}

TEST(ArtPicture, TablesFrameAndScan) {
  const Walk& w = Picture();
  ASSERT_TRUE(w.ok);
  // An assertion, since indexes up to 11 are used below.
  ASSERT_EQ(w.segments.size(), 12u);
  for (int i : {4, 5}) {
    const auto& dqt = w.segments[i].payload;
    // One byte for precision and id, then 64 values of one byte.
    EXPECT_EQ(dqt.size(), 65u) << "one 8-bit table per DQT";
    EXPECT_EQ(dqt[0], i - 4) << "precision 0, table " << i - 4;
  }
  const auto& sof = w.segments[6].payload;
  // Sizes are big-endian with the height first: 1854 is 07 3E and 2480 is 09 B0. The sampling
  // factors 0x22 and 0x11 mean that the colour components have half the resolution of Y in both
  // directions.
  EXPECT_EQ(sof, (std::vector<uint8_t>{8, kHeight >> 8, kHeight & 0xFF, kWidth >> 8, kWidth & 0xFF,
                                       3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

  const auto standard = StandardHuffmanTables();
  ASSERT_EQ(standard.size(), 4u);
  std::vector<std::pair<int, int>> order;
  for (int i = 7; i < 11; ++i) {
    const auto& dht = w.segments[i].payload;
    const std::pair<int, int> key{dht[0] >> 4, dht[0] & 15};
    order.push_back(key);
    // Has to stop the test on an unknown key, because at() below would throw.
    ASSERT_EQ(standard.count(key), 1u);
    EXPECT_EQ(std::vector<uint8_t>(dht.begin() + 1, dht.end()), standard.at(key))
        << "one table per DHT, the Annex K table of class " << key.first << " id " << key.second;
  }
  // For each id the DC table (class 0) comes before the AC table (class 1).
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  EXPECT_EQ(w.segments[11].payload, (std::vector<uint8_t>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}))
      << "Y with tables 0/0, Cb and Cr with 1/1, spectral 0..63, no successive approximation";
}

// libjpeg reads it as a baseline JFIF picture without a warning, and the composition is where it
// belongs, in the colours it is drawn with: slate field at the edges, coral disc in the middle.
TEST(ArtPicture, DecodesCleanly) {
  const UniqueDecompression decompression = StartDecompression();
  Decompression& d = *decompression.get();
  // Declared before the setjmp, so that the vector is still destroyed properly when an error jumps
  // back.
  std::vector<uint8_t> pixels;
  if (setjmp(d.errors.back)) FAIL() << "libjpeg stopped with an error";
  // libjpeg reads straight from this memory, which the static vector keeps alive for the whole
  // decode.
  jpeg_mem_src(&d.cinfo, Jpeg().data(), static_cast<unsigned long>(Jpeg().size()));
  ASSERT_EQ(jpeg_read_header(&d.cinfo, TRUE), JPEG_HEADER_OK);
  EXPECT_EQ(d.cinfo.image_width, static_cast<JDIMENSION>(kWidth));
  EXPECT_EQ(d.cinfo.image_height, static_cast<JDIMENSION>(kHeight));
  EXPECT_EQ(d.cinfo.jpeg_color_space, JCS_YCbCr);
  EXPECT_FALSE(d.cinfo.progressive_mode);
  EXPECT_FALSE(d.cinfo.arith_code);
  EXPECT_EQ(d.cinfo.restart_interval, 0u);
  EXPECT_TRUE(d.cinfo.saw_JFIF_marker);
  EXPECT_EQ(d.cinfo.JFIF_major_version, 1);
  EXPECT_EQ(d.cinfo.JFIF_minor_version, 1);
  EXPECT_EQ(d.cinfo.density_unit, 1);
  EXPECT_EQ(d.cinfo.X_density, 300);
  EXPECT_EQ(d.cinfo.Y_density, 300);
  // jpeg_read_header chooses a default output colour space and jpeg_start_decompress uses it, so
  // the choice has to be made between the two.
  d.cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d.cinfo);
  // The output size is settled by jpeg_start_decompress. Here a row takes 2480 * 3 = 7440 bytes.
  const size_t stride = size_t{d.cinfo.output_width} * 3;
  pixels.resize(stride * d.cinfo.output_height);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    // libjpeg advances output_scanline with each line read, so the target row is worked out anew
    // each time.
    JSAMPROW row = pixels.data() + stride * d.cinfo.output_scanline;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  // Damaged data that libjpeg can repair does not reach error_exit; it is only counted here.
  EXPECT_EQ(d.errors.base.num_warnings, 0);

  for (const support::ArtworkPoint& p : support::kArtworkPoints) {
    const uint8_t* got = &pixels[stride * p.y + 3 * p.x];
    const uint8_t want[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      // Compared channel by channel with a tolerance, as JPEG does not keep colours exactly.
      EXPECT_LE(std::abs(got[c] - want[c]), support::kArtworkTolerance)
          << p.name << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
    }
  }
}

// The installer carries the same bytes as its RCDATA resource, in a section that is not writable.
TEST(ArtPicture, InstallerCarriesItAsReadOnlyResource) {
  // An empty picture would be found at the start of any file, so it has to be ruled out before the
  // search.
  ASSERT_FALSE(Jpeg().empty()) << PictureFilePath();
  const rt::UniqueModule module = LoadSetupAsData();
  ASSERT_TRUE(module) << SetupExePath();
  EXPECT_EQ(ResourceBytes(module.get(), RT_RCDATA, MAKEINTRESOURCEA(VELMORA_PICTURE_RESOURCE), 0),
            Jpeg());

  std::ifstream in(SetupExePath(), std::ios::binary);
  ASSERT_TRUE(in) << SetupExePath();
  const std::vector<uint8_t> exe((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  // Searches the raw file, not the mapped module, so the offset can be compared with the raw data
  // ranges in the section table.
  const auto found = std::search(exe.begin(), exe.end(), Jpeg().begin(), Jpeg().end());
  ASSERT_NE(found, exe.end());
  const size_t offset = found - exe.begin();
  // Starting one byte after the first match finds even a copy that overlaps it.
  EXPECT_EQ(std::search(found + 1, exe.end(), Jpeg().begin(), Jpeg().end()), exe.end())
      << "one copy";

  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, exe.data(), sizeof dos);
  IMAGE_NT_HEADERS32 nt;
  std::memcpy(&nt, exe.data() + dos.e_lfanew, sizeof nt);
  // The section table follows the optional header. That header's size is taken from the file
  // header, as it is the file that decides it.
  const size_t sections = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                          nt.FileHeader.SizeOfOptionalHeader;
  bool inSection = false;
  for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    std::memcpy(&s, exe.data() + sections + i * sizeof s, sizeof s);
    // The whole picture has to lie inside the section's raw data, not just its first byte.
    if (offset >= s.PointerToRawData &&
        offset + Jpeg().size() <= s.PointerToRawData + s.SizeOfRawData) {
      inSection = true;
      // A section name is a field of eight bytes that need not end in a zero, so only the five
      // expected characters are taken.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Name), 5), ".rsrc");
      EXPECT_EQ(s.Characteristics & IMAGE_SCN_MEM_WRITE, 0u);
    }
  }
  // Without this the checks in the loop could pass by never running.
  EXPECT_TRUE(inSection);
}

}  // namespace
