#include "tests/fuzz/zip_map.h"

#include <algorithm>
#include <string_view>

namespace fuzz {
namespace {

uint32_t Le(const std::string& b, std::size_t at, std::size_t width) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

struct Layout {
  std::size_t at;
  std::size_t width;
  FieldKind kind;
  const char* name;
};

// Field layouts after the 4-byte signature, as the ZIP application note gives them.
constexpr Layout kLocal[] = {
    {4, 2, FieldKind::kVersion, "version"},       {6, 2, FieldKind::kFlags, "flags"},
    {8, 2, FieldKind::kMethod, "method"},         {10, 2, FieldKind::kDosTime, "time"},
    {12, 2, FieldKind::kDosDate, "date"},         {14, 4, FieldKind::kCrc, "crc"},
    {18, 4, FieldKind::kCompressedSize, "csize"}, {22, 4, FieldKind::kUncompressedSize, "usize"},
    {26, 2, FieldKind::kNameLength, "namelen"},   {28, 2, FieldKind::kExtraLength, "extralen"}};
constexpr std::size_t kLocalSize = 30;

constexpr Layout kCentral[] = {{4, 2, FieldKind::kVersion, "madeby"},
                               {6, 2, FieldKind::kVersion, "version"},
                               {8, 2, FieldKind::kFlags, "flags"},
                               {10, 2, FieldKind::kMethod, "method"},
                               {12, 2, FieldKind::kDosTime, "time"},
                               {14, 2, FieldKind::kDosDate, "date"},
                               {16, 4, FieldKind::kCrc, "crc"},
                               {20, 4, FieldKind::kCompressedSize, "csize"},
                               {24, 4, FieldKind::kUncompressedSize, "usize"},
                               {28, 2, FieldKind::kNameLength, "namelen"},
                               {30, 2, FieldKind::kExtraLength, "extralen"},
                               {32, 2, FieldKind::kCommentLength, "commentlen"},
                               {34, 2, FieldKind::kDisk, "disk"},
                               {36, 2, FieldKind::kInternalAttributes, "intattr"},
                               {38, 4, FieldKind::kExternalAttributes, "extattr"},
                               {42, 4, FieldKind::kOffset, "offset"}};
constexpr std::size_t kCentralSize = 46;

constexpr Layout kEnd[] = {{4, 2, FieldKind::kDisk, "disk"},
                           {6, 2, FieldKind::kDisk, "cddisk"},
                           {8, 2, FieldKind::kCount, "count"},
                           {10, 2, FieldKind::kCount, "total"},
                           {12, 4, FieldKind::kSize, "cdsize"},
                           {16, 4, FieldKind::kOffset, "cdoffset"},
                           {20, 2, FieldKind::kCommentLength, "commentlen"}};
constexpr std::size_t kEndSize = 22;

constexpr Layout kDescriptor[] = {{4, 4, FieldKind::kCrc, "crc"},
                                  {8, 4, FieldKind::kCompressedSize, "csize"},
                                  {12, 4, FieldKind::kUncompressedSize, "usize"}};
constexpr std::size_t kDescriptorSize = 16;

class Mapper {
 public:
  explicit Mapper(const std::string& b) : b_(b) {}

  ZipMap Run() {
    std::size_t locals = 0, centrals = 0, ends = 0, descriptors = 0;
    for (std::size_t at = 0; at + 4 <= b_.size(); ++at) {
      if (b_[at] != 'P' || b_[at + 1] != 'K') continue;
      const std::string_view sig(b_.data() + at + 2, 2);
      if (sig == std::string_view("\3\4", 2)) {
        Header(at, kLocal, kLocalSize, "lh" + std::to_string(locals++), 26, 28, 0);
      } else if (sig == std::string_view("\1\2", 2)) {
        Header(at, kCentral, kCentralSize, "cd" + std::to_string(centrals++), 28, 30, 32);
      } else if (sig == std::string_view("\5\6", 2)) {
        Fixed(at, kEnd, kEndSize, "end" + std::to_string(ends++));
      } else if (sig == std::string_view("\7\x08", 2)) {
        Fixed(at, kDescriptor, kDescriptorSize, "dd" + std::to_string(descriptors++));
      }
    }
    map_.boundaries.push_back(b_.size());
    std::sort(map_.boundaries.begin(), map_.boundaries.end());
    map_.boundaries.erase(std::unique(map_.boundaries.begin(), map_.boundaries.end()),
                          map_.boundaries.end());
    return std::move(map_);
  }

 private:
  template <std::size_t N>
  bool Fixed(std::size_t at, const Layout (&layout)[N], std::size_t size,
             const std::string& record) {
    map_.boundaries.push_back(at);
    for (const Layout& l : layout) {
      if (at + l.at + l.width > b_.size()) return false;
      map_.fields.push_back({at + l.at, l.width, l.kind, record + "." + l.name});
      map_.boundaries.push_back(at + l.at);
    }
    if (at + size <= b_.size()) map_.boundaries.push_back(at + size);
    return at + size <= b_.size();
  }

  // A header with a name, an extra field and (central records) a comment after its fixed part.
  template <std::size_t N>
  void Header(std::size_t at, const Layout (&layout)[N], std::size_t size,
              const std::string& record, std::size_t nameAt, std::size_t extraAt,
              std::size_t commentAt) {
    if (!Fixed(at, layout, size, record)) return;
    const std::size_t name = Le(b_, at + nameAt, 2);
    const std::size_t extra = Le(b_, at + extraAt, 2);
    const std::size_t comment = commentAt ? Le(b_, at + commentAt, 2) : 0;
    std::size_t pos = at + size;
    if (pos + name > b_.size()) return;
    map_.names.push_back({pos, name});
    pos += name;
    map_.boundaries.push_back(pos);
    const std::size_t extraEnd = std::min(pos + extra, b_.size());
    for (int block = 0; pos + 4 <= extraEnd; ++block) {
      const std::string label = record + ".x" + std::to_string(block);
      map_.fields.push_back({pos, 2, FieldKind::kExtraId, label + ".id"});
      map_.fields.push_back({pos + 2, 2, FieldKind::kExtraSize, label + ".size"});
      map_.boundaries.push_back(pos);
      map_.boundaries.push_back(pos + 4);
      pos += 4 + Le(b_, pos + 2, 2);
    }
    pos = extraEnd;
    map_.boundaries.push_back(pos);
    if (comment && pos + comment <= b_.size()) map_.boundaries.push_back(pos + comment);
  }

  const std::string& b_;
  ZipMap map_;
};

}  // namespace

ZipMap MapZip(const std::string& bytes) { return Mapper(bytes).Run(); }

uint32_t ReadField(const std::string& bytes, const Field& field) {
  return Le(bytes, field.offset, field.width);
}

void WriteField(std::string& bytes, const Field& field, uint32_t value) {
  for (std::size_t i = 0; i < field.width; ++i)
    bytes[field.offset + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace fuzz
