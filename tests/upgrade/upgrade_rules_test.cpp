// The upgrade's decisions as tables: the installer's own folder names, the fate of each entry of
// an old installation, the room the payload needs and the texts that name a cause.
#include "app/upgrade_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

using rt::Owner;
constexpr std::optional<Owner> kUnknown = std::nullopt;
constexpr std::optional<bool> kNotInPayload = std::nullopt;

TEST(UpgradeRules, OwnFolderNames) {
  const std::string hex = "0123456789abcdef0123456789ABCDEF";
  const struct {
    std::string name;
    OwnFolder kind;
  } cases[] = {
      {"Velmora~new-" + hex, OwnFolder::kStaging},
      {"velmora~NEW-" + hex, OwnFolder::kStaging},  // Windows compares names without case
      {"Velmora~old-" + hex, OwnFolder::kAside},
      {"VELMORA~OLD-" + hex, OwnFolder::kAside},
      // The names of the earlier installers, which anyone could take ahead.
      {"Velmora~new-0", OwnFolder::kNone},
      {"Velmora~old-15", OwnFolder::kNone},
      {"Velmora~new-" + std::string(32, '0'), OwnFolder::kStaging},
      {"Velmora~new-" + hex.substr(1), OwnFolder::kNone},  // 31 digits
      {"Velmora~new-" + hex + "0", OwnFolder::kNone},      // 33
      {"Velmora~new-" + hex.substr(1) + "g", OwnFolder::kNone},
      {"Velmora~new-" + hex.substr(1) + " ", OwnFolder::kNone},
      {"Velmora~new-" + hex.substr(1) + "\\", OwnFolder::kNone},
      {"Velmora~new-" + hex.substr(2) + "\xb0\xa1", OwnFolder::kNone},  // a GBK character
      {"Velmora~new-", OwnFolder::kNone},
      {"Velmora", OwnFolder::kNone},
      {"Velmora.zip", OwnFolder::kNone},
      {"Velmora~ol-" + hex, OwnFolder::kNone},
      {"Velmora~mid-" + hex, OwnFolder::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(OwnFolderOf(c.name), c.kind) << c.name;

  const unsigned char bits[kOwnNameBytes] = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
                                             0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x10};
  EXPECT_EQ(OwnFolderName(kStagingPrefix, bits), "Velmora~new-000123456789abcdeffedcba98765410");
  EXPECT_EQ(OwnFolderOf(OwnFolderName(kStagingPrefix, bits)), OwnFolder::kStaging);
  EXPECT_EQ(OwnFolderOf(OwnFolderName(kAsidePrefix, bits)), OwnFolder::kAside);
}

// Wine reports the installing user as the owner of everything it makes and cannot make a file
// of SYSTEM or the Administrators: their rows are here.
TEST(UpgradeRules, OldEntries) {
  const struct {
    const char* what;
    OldEntrySeen seen;
    OldEntryFate fate;
  } cases[] = {
      {"a file of the payload",
       {false, false, Owner::kInstallingUser, false},
       OldEntryFate::kReplaced},
      {"a file of the payload, someone else's",
       {false, false, Owner::kSomeoneElse, false},
       OldEntryFate::kReplaced},
      {"a folder of the payload",
       {false, true, Owner::kAdministrators, true},
       OldEntryFate::kDescend},
      {"a folder where the payload has a file",
       {false, true, Owner::kInstallingUser, false},
       OldEntryFate::kInTheWay},
      {"a file where the payload has a folder",
       {false, false, Owner::kSystem, true},
       OldEntryFate::kInTheWay},
      {"a link where the payload has a file",
       {true, false, Owner::kInstallingUser, false},
       OldEntryFate::kInTheWay},
      {"the installing user's own file",
       {false, false, Owner::kInstallingUser, kNotInPayload},
       OldEntryFate::kKept},
      {"the installing user's own folder",
       {false, true, Owner::kInstallingUser, kNotInPayload},
       OldEntryFate::kKept},
      {"a file of SYSTEM", {false, false, Owner::kSystem, kNotInPayload}, OldEntryFate::kKept},
      {"a file of TrustedInstaller",
       {false, false, Owner::kTrustedInstaller, kNotInPayload},
       OldEntryFate::kKept},
      {"a file of the Administrators",
       {false, false, Owner::kAdministrators, kNotInPayload},
       OldEntryFate::kKept},
      {"a folder of the Administrators",
       {false, true, Owner::kAdministrators, kNotInPayload},
       OldEntryFate::kKept},
      {"someone else's version.dll",
       {false, false, Owner::kSomeoneElse, kNotInPayload},
       OldEntryFate::kInTheWay},
      {"someone else's folder",
       {false, true, Owner::kSomeoneElse, kNotInPayload},
       OldEntryFate::kInTheWay},
      {"an owner that cannot be read",
       {false, false, kUnknown, kNotInPayload},
       OldEntryFate::kInTheWay},
      {"a link of the Administrators",
       {true, false, Owner::kAdministrators, kNotInPayload},
       OldEntryFate::kInTheWay},
      {"a junction of the installing user",
       {true, true, Owner::kInstallingUser, kNotInPayload},
       OldEntryFate::kInTheWay},
      // A second name of a file's data: carrying it would bring the other name's data into the
      // new tree, and removing it would change the other name's attributes.
      {"the installing user's file with a second name",
       {false, false, Owner::kInstallingUser, kNotInPayload, 2},
       OldEntryFate::kInTheWay},
      {"a file of the payload with a second name",
       {false, false, Owner::kAdministrators, false, 2},
       OldEntryFate::kInTheWay},
      {"a folder (its link count is not a second name)",
       {false, true, Owner::kInstallingUser, kNotInPayload, 3},
       OldEntryFate::kKept},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideOldEntry(c.seen), c.fate) << c.what;
}

// What a removal does with each entry as its handle shows it then.
TEST(UpgradeRules, MayRemove) {
  const struct {
    const char* what;
    rt::Standing standing;
    std::optional<Owner> owner;
    bool remove;
  } cases[] = {
      {"the installer's file", {false, false, 1}, Owner::kAdministrators, true},
      {"the installing user's folder", {true, false, 1}, Owner::kInstallingUser, true},
      {"SYSTEM's file", {false, false, 1}, Owner::kSystem, true},
      {"someone else's file", {false, false, 1}, Owner::kSomeoneElse, false},
      {"someone else's folder", {true, false, 1}, Owner::kSomeoneElse, false},
      {"an owner that cannot be read", {false, false, 1}, kUnknown, false},
      {"a link of the installer", {false, true, 1}, Owner::kAdministrators, false},
      {"a junction", {true, true, 1}, Owner::kInstallingUser, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayRemove(c.standing, c.owner), c.remove) << c.what;
}

// Only a guard that SYSTEM or the Administrators own, as every install makes it, is an install
// that runs: a standard user (or the installing user's unelevated programs) cannot make an object
// with that owner, so a name they hold, or one whose DACL keeps administrators out, stops nothing.
TEST(UpgradeRules, Guard) {
  using rt::NameClaim;
  const struct {
    const char* what;
    NameClaim claim;
    std::optional<Owner> owner;
    GuardFate fate;
  } cases[] = {
      {"made: this install holds it", NameClaim::kMade, kUnknown, GuardFate::kGoOn},
      {"another install's", NameClaim::kExisting, Owner::kAdministrators, GuardFate::kBusy},
      {"made by a service for SYSTEM", NameClaim::kExisting, Owner::kSystem, GuardFate::kBusy},
      {"a standard user's", NameClaim::kExisting, Owner::kSomeoneElse, GuardFate::kGoOn},
      {"the installing user's, unelevated", NameClaim::kExisting, Owner::kInstallingUser,
       GuardFate::kGoOn},
      {"TrustedInstaller's", NameClaim::kExisting, Owner::kTrustedInstaller, GuardFate::kGoOn},
      {"an owner that cannot be read", NameClaim::kExisting, kUnknown, GuardFate::kGoOn},
      {"closed to administrators", NameClaim::kDenied, kUnknown, GuardFate::kGoOn},
      {"neither made nor opened", NameClaim::kFailed, kUnknown, GuardFate::kGoOn},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideGuard(c.claim, c.owner), c.fate) << c.what;
}

// At least 3 s in all, each wait longer than the one before.
TEST(UpgradeRules, RetryWaits) {
  uint32_t total = 0, last = 0;
  for (const uint32_t delay : kRetryDelaysMs) {
    EXPECT_GT(delay, last);
    total += last = delay;
  }
  EXPECT_GE(total, 3000u);
}

void Put16(std::vector<unsigned char>* out, uint32_t v) {
  out->push_back(static_cast<unsigned char>(v));
  out->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A ZIP archive's central directory and end record, as APPNOTE.TXT lays them out, for entries of
// these names and unpacked sizes (the data itself plays no part), then `comment`.
std::vector<unsigned char> Directory(const std::vector<std::pair<std::string, uint32_t>>& entries,
                                     const std::string& comment = {}) {
  std::vector<unsigned char> zip(100, 0);  // stands for the entries' local records and data
  const uint32_t start = static_cast<uint32_t>(zip.size());
  for (const auto& [name, size] : entries) {
    Put32(&zip, 0x02014b50);
    for (int i = 0; i < 8; ++i) Put16(&zip, 0);  // versions, flags, method, time, date, CRC
    Put32(&zip, size);                           // compressed size
    Put32(&zip, size);                           // unpacked size
    Put16(&zip, static_cast<uint32_t>(name.size()));
    for (int i = 0; i < 4; ++i) Put16(&zip, 0);  // extra, comment, disk, internal attributes
    Put32(&zip, 0);                              // external attributes
    Put32(&zip, 0);                              // local header offset
    zip.insert(zip.end(), name.begin(), name.end());
  }
  const uint32_t size = static_cast<uint32_t>(zip.size()) - start;
  Put32(&zip, 0x06054b50);
  Put16(&zip, 0);
  Put16(&zip, 0);
  Put16(&zip, static_cast<uint32_t>(entries.size()));
  Put16(&zip, static_cast<uint32_t>(entries.size()));
  Put32(&zip, size);
  Put32(&zip, start);
  Put16(&zip, static_cast<uint32_t>(comment.size()));
  zip.insert(zip.end(), comment.begin(), comment.end());
  return zip;
}

TEST(UpgradeRules, PayloadFootprint) {
  const std::vector<std::pair<std::string, uint32_t>> entries = {
      {"V/", 0}, {"V/a.dll", 5000}, {"V/b.txt", 0}, {"V/s/", 0}, {"V/s/c", 4096}};
  const std::vector<unsigned char> zip = Directory(entries);
  // The archive (under one cluster), two folders, 5000 bytes (two clusters), an empty file (no
  // cluster), 4096 bytes (one).
  EXPECT_EQ(PayloadFootprint(zip.data(), zip.size(), 4096), std::optional<uint64_t>(6 * 4096));
  EXPECT_EQ(PayloadFootprint(zip.data(), zip.size(), 512),
            std::optional<uint64_t>((zip.size() + 511) / 512 * 512 + 2 * 512 + 5120 + 4096));
  const std::vector<unsigned char> commented = Directory(entries, "a comment");
  EXPECT_EQ(PayloadFootprint(commented.data(), commented.size(), 4096),
            std::optional<uint64_t>(6 * 4096));

  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } unreadable[] = {
      {"no end record", std::vector<unsigned char>(zip.begin(), zip.end() - 1)},
      {"too short", std::vector<unsigned char>(10, 0)},
      {"a directory that runs past its end",
       [&] {
         std::vector<unsigned char> cut = zip;
         cut[cut.size() - 6] = 0xF0;  // the directory's start, moved past the end record
         return cut;
       }()},
  };
  for (const auto& u : unreadable) {
    EXPECT_EQ(PayloadFootprint(u.bytes.data(), u.bytes.size(), 4096), std::nullopt) << u.what;
  }
  EXPECT_EQ(PayloadFootprint(zip.data(), zip.size(), 0), std::nullopt);
}

TEST(UpgradeRules, Megabytes) {
  const struct {
    uint64_t bytes, megabytes;
  } cases[] = {{0, 0}, {1, 1}, {1 << 20, 1}, {(1 << 20) + 1, 2}, {uint64_t{5} << 30, 5120}};
  for (const auto& c : cases) EXPECT_EQ(MegabytesFor(c.bytes), c.megabytes) << c.bytes;
}

TEST(UpgradeRules, Texts) {
  EXPECT_EQ(InUseText("C:\\Velmora\\Launcher.exe", std::string("Velmora 启动器")),
            "安装失败：C:\\Velmora\\Launcher.exe正被程序“Velmora 启动器”使用。\r\n\r\n"
            "请关闭该程序，然后重新安装。");
  EXPECT_EQ(InUseText("C:\\Velmora\\Tutorial.doc", std::nullopt),
            "安装失败：C:\\Velmora\\Tutorial.doc正被其他程序使用。\r\n\r\n"
            "请关闭使用它的程序，然后重新安装。");
  EXPECT_EQ(InTheWayText("C:\\Velmora\\version.dll"),
            "安装失败：C:\\Velmora\\version.dll不是安装程序的文件，安装程序不能替换或保留它。"
            "\r\n\r\n请将它移走，然后重新安装。");
  EXPECT_EQ(DiskFullText(9),
            "安装失败：C盘的可用空间不足，安装需要9 MB可用空间。\r\n\r\n"
            "请释放C盘的磁盘空间，然后重新安装。");
  EXPECT_EQ(MovedAsideText("C:\\Velmora~moved-0"),
            "安装完成。安装时C:\\Velmora被不属于安装程序的项目占用，它已被原样移到"
            "C:\\Velmora~moved-0。\r\n\r\n请检查其中的内容，不需要时可将它删除。");
}

}  // namespace
}  // namespace app
