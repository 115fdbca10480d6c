// What an archive entry's fields mean for the files written: folder or file, the attributes of
// a new file, the extended timestamp in the local extra field, the signature test of the archive
// file and the progress percentage. Pure logic, no file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace extract {

// File attribute bits, with the values of the file system's own attribute flags.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrArchive = 0x20;

// External attributes: bit 4 is the MS-DOS folder attribute, bit 30 the Unix folder type, bit
// 23 the Unix owner-write permission.
inline constexpr uint32_t kExtDosFolder = 0x10;
inline constexpr uint32_t kExtUnixFolder = 0x40000000;
inline constexpr uint32_t kExtUnixOwnerWrite = 0x00800000;

// General-purpose flag bit 0: the entry's data is encrypted.
inline constexpr uint32_t kFlagEncrypted = 0x0001;

inline constexpr uint16_t kExtendedTimestampId = 0x5455;  // "UT"

// The signature test reads this many bytes from the start of the archive file.
inline constexpr std::size_t kSignatureBytes = 32;

bool IsFolderEntry(uint32_t externalAttributes);

// The attributes a new file is created with (0: a plain file).
uint32_t CreationAttributes(uint32_t externalAttributes);

// The first bytes of the archive file start a local file header ("PK\3\4"), and the 32-bit
// value at offset 24 (the upper half of the uncompressed size and the name length of the first
// entry) is positive as a signed number.
bool PassesSignatureTest(const uint8_t* head, std::size_t size);

// `current` of `total` in percent, computed with a 64-bit significand and truncated; 0 for a
// total of 0.
int32_t Percentage(uint32_t current, uint32_t total);

// The Unix times (seconds since 1970-01-01 UTC) of the first extended-timestamp block of an
// extra field; absent for each time the block does not hold in full.
struct ExtendedTimes {
  std::optional<int32_t> lastWrite;
  std::optional<int32_t> lastAccess;
  std::optional<int32_t> creation;
};
ExtendedTimes ParseExtendedTimestamp(const uint8_t* field, std::size_t size);

// A Unix time as a file time (100 ns ticks since 1601-01-01 UTC); nothing before 1970.
std::optional<uint64_t> UnixTimeToFileTime(int32_t unixTime);

}  // namespace extract
