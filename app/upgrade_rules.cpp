#include "app/upgrade_rules.h"

namespace app {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(name[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

bool HasOwnSuffix(std::string_view name, std::string_view prefix) {
  if (!StartsWithNoCase(name, prefix) || name.size() != prefix.size() + 2 * kOwnNameBytes) {
    return false;
  }
  for (char c : name.substr(prefix.size())) {
    c = Lower(c);
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

uint32_t Le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Clusters(uint64_t bytes, uint32_t clusterBytes) {
  return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}

// The ZIP format's records (APPNOTE.TXT 4.3.12, 4.3.16).
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kEndSize = 22;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kCentralSize = 46;

#define VELMORA_RETRY "然后重新安装。"

}  // namespace

OwnFolder OwnFolderOf(std::string_view name) {
  if (HasOwnSuffix(name, kStagingPrefix)) return OwnFolder::kStaging;
  if (HasOwnSuffix(name, kAsidePrefix)) return OwnFolder::kAside;
  return OwnFolder::kNone;
}

std::string OwnFolderName(const char* prefix, const unsigned char* bits) {
  std::string name = prefix;
  for (std::size_t i = 0; i < kOwnNameBytes; ++i) {
    name += "0123456789abcdef"[bits[i] >> 4];
    name += "0123456789abcdef"[bits[i] & 15];
  }
  return name;
}

GuardFate DecideGuard(rt::NameClaim claim, std::optional<rt::Owner> owner) {
  const bool ours = owner && (*owner == rt::Owner::kSystem || *owner == rt::Owner::kAdministrators);
  return claim == rt::NameClaim::kExisting && ours ? GuardFate::kBusy : GuardFate::kGoOn;
}

OldEntryFate DecideOldEntry(const OldEntrySeen& seen) {
  if (seen.link || (!seen.folder && seen.links != 1)) return OldEntryFate::kInTheWay;
  if (seen.newIsFolder) {
    if (*seen.newIsFolder != seen.folder) return OldEntryFate::kInTheWay;
    return seen.folder ? OldEntryFate::kDescend : OldEntryFate::kReplaced;
  }
  return seen.owner && rt::IsTrustedOwner(*seen.owner) ? OldEntryFate::kKept
                                                       : OldEntryFate::kInTheWay;
}

bool MayRemove(const rt::Standing& standing, std::optional<rt::Owner> owner) {
  return !standing.reparsePoint && owner && rt::IsTrustedOwner(*owner);
}

std::optional<uint64_t> PayloadFootprint(const unsigned char* archive, std::size_t size,
                                         uint32_t clusterBytes) {
  if (clusterBytes == 0 || size < kEndSize) return std::nullopt;
  // The end record is the last one: a comment of up to 64 KiB may follow it.
  std::size_t end = size - kEndSize;
  for (;; --end) {
    if (Le32(archive + end) == kEndSignature && end + kEndSize + Le16(archive + end + 20) == size) {
      break;
    }
    if (end == 0 || size - end > kEndSize + 0xFFFF) return std::nullopt;
  }
  const uint32_t entries = Le16(archive + end + 10);
  std::size_t at = Le32(archive + end + 16);
  uint64_t total = Clusters(size, clusterBytes);
  for (uint32_t i = 0; i < entries; ++i) {
    if (at > end || end - at < kCentralSize || Le32(archive + at) != kCentralSignature) {
      return std::nullopt;
    }
    const uint32_t unpacked = Le32(archive + at + 24);
    const std::size_t nameSize = Le16(archive + at + 28);
    const std::size_t next =
        at + kCentralSize + nameSize + Le16(archive + at + 30) + Le16(archive + at + 32);
    if (unpacked == 0xFFFFFFFF || next > end || nameSize == 0) return std::nullopt;
    const bool folder = archive[at + kCentralSize + nameSize - 1] == '/';
    total += folder ? clusterBytes : Clusters(unpacked, clusterBytes);
    at = next;
  }
  return total;
}

uint64_t MegabytesFor(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

std::string InUseText(std::string_view path, const std::optional<std::string>& program) {
  std::string text = "安装失败：";
  text += path;
  if (program) {
    text += "正被程序“" + *program + "”使用。\r\n\r\n请关闭该程序，" VELMORA_RETRY;
  } else {
    text += "正被其他程序使用。\r\n\r\n请关闭使用它的程序，" VELMORA_RETRY;
  }
  return text;
}

std::string InTheWayText(std::string_view path) {
  std::string text = "安装失败：";
  text += path;
  text += "不是安装程序的文件，安装程序不能替换或保留它。\r\n\r\n请将它移走，" VELMORA_RETRY;
  return text;
}

std::string DiskFullText(uint64_t megabytes) {
  return "安装失败：C盘的可用空间不足，安装需要" + std::to_string(megabytes) +
         " MB可用空间。\r\n\r\n请释放C盘的磁盘空间，" VELMORA_RETRY;
}

std::string MovedAsideText(std::string_view movedTo) {
  std::string text = "安装完成。安装时C:\\Velmora被不属于安装程序的项目占用，它已被原样移到";
  text += movedTo;
  text += "。\r\n\r\n请检查其中的内容，不需要时可将它删除。";
  return text;
}

#undef VELMORA_RETRY

}  // namespace app
