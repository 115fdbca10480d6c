// Where the records and header fields of a ZIP file lie, found by scanning for the record
// signatures, so that a damaged or already mutated file still shows what is left of them. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

enum class FieldKind {
  kVersion,
  kFlags,
  kMethod,
  kDosTime,
  kDosDate,
  kCrc,
  kCompressedSize,
  kUncompressedSize,
  kNameLength,
  kExtraLength,
  kCommentLength,
  kDisk,
  kInternalAttributes,
  kExternalAttributes,
  kOffset,
  kCount,
  kSize,
  kExtraId,
  kExtraSize,
};

struct Field {
  std::size_t offset;
  std::size_t width;  // 2 or 4 bytes, little-endian
  FieldKind kind;
  std::string label;  // e.g. "cd1.csize"
};

// A stretch of bytes that holds an entry name (the same entry's local and central names are two).
struct Span {
  std::size_t offset;
  std::size_t size;
};

struct ZipMap {
  std::vector<Field> fields;
  std::vector<Span> names;
  std::vector<std::size_t> boundaries;  // record, field, name, extra and data starts, sorted
};

ZipMap MapZip(const std::string& bytes);

uint32_t ReadField(const std::string& bytes, const Field& field);
void WriteField(std::string& bytes, const Field& field, uint32_t value);

}  // namespace fuzz
