#include "app/extract/entry_rules.h"

namespace extract {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

constexpr uint8_t kLocalHeaderSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::size_t kSignedValueOffset = 24;

// Seconds from 1601-01-01 to 1970-01-01, and file-time ticks per second.
constexpr uint64_t kUnixEpochSeconds = 11644473600ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

}  // namespace

bool IsFolderEntry(uint32_t externalAttributes) {
  return (externalAttributes & (kExtDosFolder | kExtUnixFolder)) != 0;
}

uint32_t CreationAttributes(uint32_t ext) {
  uint32_t attributes = 0;
  if (ext & kAttrArchive) attributes |= kAttrArchive;
  if (ext & kAttrHidden) attributes |= kAttrHidden;
  if ((ext & kAttrReadOnly) || !(ext & kExtUnixOwnerWrite)) attributes |= kAttrReadOnly;
  if (ext & kAttrSystem) attributes |= kAttrSystem;
  return attributes;
}

bool PassesSignatureTest(const uint8_t* head, std::size_t size) {
  if (size < kSignatureBytes) return false;
  for (std::size_t i = 0; i < sizeof kLocalHeaderSignature; ++i) {
    if (head[i] != kLocalHeaderSignature[i]) return false;
  }
  return static_cast<int32_t>(Le32(head + kSignedValueOffset)) > 0;
}

int32_t Percentage(uint32_t current, uint32_t total) {
  if (total == 0) return 0;
  // long double is the x87 extended format here: a 64-bit significand whichever way the
  // compiler does double arithmetic.
  const long double quotient = static_cast<long double>(current) / static_cast<long double>(total);
  return static_cast<int32_t>(quotient * 100.0L);
}

ExtendedTimes ParseExtendedTimestamp(const uint8_t* field, std::size_t size) {
  ExtendedTimes times;
  std::size_t pos = 0;
  while (pos + 4 < size) {
    const uint32_t id = Le16(field + pos);
    const std::size_t dataSize = Le16(field + pos + 2);
    const std::size_t data = pos + 4;
    if (id != kExtendedTimestampId) {
      pos = data + dataSize;
      continue;
    }
    // Only what both the block and the field hold is read.
    const std::size_t available = dataSize < size - data ? dataSize : size - data;
    if (available < 1) break;
    const uint8_t flags = field[data];
    std::optional<int32_t>* slots[] = {&times.lastWrite, &times.lastAccess, &times.creation};
    std::size_t offset = 1;
    for (int bit = 0; bit < 3; ++bit) {
      if (!(flags & (1u << bit))) continue;
      if (offset + 4 > available) break;
      *slots[bit] = static_cast<int32_t>(Le32(field + data + offset));
      offset += 4;
    }
    break;
  }
  return times;
}

std::optional<uint64_t> UnixTimeToFileTime(int32_t unixTime) {
  if (unixTime < 0) return std::nullopt;
  return (static_cast<uint64_t>(unixTime) + kUnixEpochSeconds) * kTicksPerSecond;
}

}  // namespace extract
