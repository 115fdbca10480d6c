// DOS times are local times, read by the zone's rule for their own date. Run under
// TZ=Europe/Berlin (CET, CEST from the last Sunday of March to the last Sunday of October):
// a summer date is two hours ahead of UTC and a winter date one, whichever season it is now.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <optional>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace {

struct SeasonCase {
  const char* name;
  uint32_t dosDateTime;
  uint64_t utc;  // 100 ns ticks since 1601-01-01 UTC
};

TEST(LocalTime, EachDateByItsOwnSeason) {
  TIME_ZONE_INFORMATION zone;
  ASSERT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  ASSERT_EQ(zone.Bias, -60) << "the bench passes TZ=Europe/Berlin";
  ASSERT_EQ(zone.DaylightBias, -60);

  const SeasonCase cases[] = {
      // 2024-07-15 12:00:00 CEST is 10:00:00 UTC.
      {"summer", support::DosDateTime(2024, 7, 15, 12, 0, 0), 133655112000000000ull},
      // 2024-01-15 12:00:00 CET is 11:00:00 UTC.
      {"winter", support::DosDateTime(2024, 1, 15, 12, 0, 0), 133497900000000000ull},
  };
  std::vector<support::Entry> entries;
  for (const SeasonCase& c : cases) {
    support::Entry e = support::File(c.name, "x");
    e.dosDateTime = c.dosDateTime;
    entries.push_back(e);
  }
  const std::string folder = support::TestFolder("LocalTime");
  ASSERT_TRUE(support::WriteWholeFile(folder + "archive.zip", support::Build(entries)));
  const std::string destination = folder + "dest\\";
  ASSERT_EQ(extract::ExtractArchive((folder + "archive.zip").c_str(), destination.c_str(), nullptr),
            1);
  for (const SeasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<support::Times> t = support::FileTimesOf(destination + c.name);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->lastWrite, c.utc);
    EXPECT_EQ(t->lastAccess, c.utc);
  }
}

}  // namespace
