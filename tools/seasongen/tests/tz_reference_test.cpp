// The zone reference of the generator against the C library's local time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/seasongen/season_generator.h"
#include "tools/seasongen/tests/glibc_zone.h"
#include "tools/seasongen/tz_reference.h"
#include "tools/seasongen/zone_list.h"

namespace seasongen {
namespace {

struct CompareZone {
  std::string zone;
  bool hourly;
};

// The zones of the table are compared hour by hour in the generator's test of
// the installed tables; here their changes, and every hour of zones the table
// refuses, which have rules and histories of their own.
std::vector<CompareZone> ZonesToCompare() {
  std::vector<CompareZone> zones;
  for (size_t i = 0; i < MakerZoneCount(); ++i) zones.push_back({MakerZones()[i].zone, false});
  for (const char* z : {"America/Nuuk", "Africa/Casablanca", "Europe/Dublin", "America/Asuncion", "Asia/Almaty"}) {
    zones.push_back({z, true});
  }
  return zones;
}

TEST(TzReferenceTest, AgreesWithTheCLibrary) {
  const VerifyRange range = DefaultVerifyRange();
  for (const CompareZone& compare : ZonesToCompare()) {
    const std::string& zone = compare.zone;
    const std::string file = std::string(DEFAULT_ZONEINFO_DIR) + "/" + zone;
    TzifData data;
    TzReference reference;
    std::string error;
    ASSERT_TRUE(ReadTzifFile(file, &data, &error)) << zone << ": " << error;
    ASSERT_TRUE(reference.Init(data, &error)) << zone << ": " << error;

    const std::vector<TzReference::Change> changes = reference.ChangesIn(range.from, range.to);
    testing::GlibcZone libc(file);
    // Each change, and the second before it, as the C library sees them.
    for (const TzReference::Change& c : changes) {
      EXPECT_EQ(reference.StateAt(c.at), libc.At(c.at)) << zone << " at " << c.at;
      EXPECT_EQ(reference.StateAt(c.at - 1), libc.At(c.at - 1)) << zone << " at " << c.at - 1;
      EXPECT_NE(reference.StateAt(c.at), reference.StateAt(c.at - 1)) << zone << " at " << c.at;
    }
    if (!compare.hourly) continue;
    // Every hour, walking the change list as the generator's check does.
    LocalState walked = reference.StateAt(range.from);
    size_t next = 0;
    int failures = 0;
    for (int64_t t = range.from; t < range.to && failures < 3; t += 3600) {
      while (next < changes.size() && changes[next].at <= t) walked = changes[next++].state;
      const LocalState expected = libc.At(t);
      if (walked != expected) {
        ADD_FAILURE() << zone << " at " << t << ": change list " << walked.utoff << "/" << walked.isdst
                      << ", C library " << expected.utoff << "/" << expected.isdst;
        ++failures;
      }
    }
  }
}

}  // namespace
}  // namespace seasongen
