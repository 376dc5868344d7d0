// The generator: refusals, the checks it makes, and the tables it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sim/testing/sim_root.h"
#include "src/orb_util/season_check.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "tools/seasongen/season_generator.h"
#include "tools/seasongen/season_table_writer.h"
#include "tools/seasongen/season_verify.h"
#include "tools/seasongen/tests/glibc_zone.h"
#include "tools/seasongen/tests/tzif_builder.h"
#include "tools/seasongen/zone_list.h"

namespace seasongen {
namespace {

// Path of a zone in the host's database.
std::string ZoneFile(const std::string& zone) { return std::string(DEFAULT_ZONEINFO_DIR) + "/" + zone; }

// -1 when stat fails, so a missing file fails the size check.
long FileSize(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class SeasonGeneratorTest : public sim::SimRootTest {};

TEST_F(SeasonGeneratorTest, RefusesZonesTheTableCannotFollow) {
  // A made-up zone whose rule switches by day of the year.
  TzifData julian;
  // One standard type and no transitions, so the footer alone decides every instant.
  julian.types = {{-18000, false}};
  julian.footer = "XST5XDT,J60,J300";
  const std::string julian_file = HostPath("/julian.tzif");
  ASSERT_TRUE(testing::WriteHostFile(julian_file, testing::MakeTzif(julian)));

  const struct {
    std::string file;
    const char* expect;  // part of the reason
  } cases[] = {
      {ZoneFile("America/Nuuk"), "before midnight"},      // switches at -1:00
      {julian_file, "day of the year"},
      {ZoneFile("Africa/Casablanca"), "disagrees"},       // rule without the yearly Ramadan changes
      {ZoneFile("America/Asuncion"), "disagrees"},        // rule changed during 2024
      {ZoneFile("right/Europe/Berlin"), "leap seconds"},
      {ZoneFile("No/Such_Zone"), "cannot open"},
  };
  // Each file is refused, with a reason holding the expected phrase.
  for (const auto& c : cases) {
    tstSeasonTableEntry entry;
    std::string reason;
    EXPECT_FALSE(MakeSeason(c.file, "Name", DefaultVerifyRange(), &entry, &reason)) << c.file;
    EXPECT_NE(reason.find(c.expect), std::string::npos) << c.file << ": " << reason;
  }
}

// Starts from Berlin's verified entry, spoils one field at a time, and expects the first mismatch
// to be reported with its UTC time.
TEST(SeasonVerifyTest, FindsEntriesThatDisagreeWithTheZone) {
  tstSeasonTableEntry good;
  std::string reason;
  ASSERT_TRUE(MakeSeason(ZoneFile("Europe/Berlin"), "Europe/Berlin", DefaultVerifyRange(), &good, &reason)) << reason;

  TzifData data;
  TzReference berlin;
  ASSERT_TRUE(ReadTzifFile(ZoneFile("Europe/Berlin"), &data, &reason));
  ASSERT_TRUE(berlin.Init(data, &reason));

  const struct {
    const char* what;
    void (*spoil)(tstSeasonEntry&);
  } cases[] = {
      {"end one hour late", [](tstSeasonEntry& e) { e.lEnd += 60; }},
      {"start one week early", [](tstSeasonEntry& e) { e.cStartWeek = -2; }},
      {"shift of 30 minutes", [](tstSeasonEntry& e) { e.lShift = 30; }},
      {"no summer time", [](tstSeasonEntry& e) { e.byType = SEASON_TYPE_NO_DST; }},
      {"standard offset of another zone", [](tstSeasonEntry& e) { e.lStdOffset = 120; }},
  };
  for (const auto& c : cases) {
    tstSeasonEntry spoilt = good.stEntry;
    c.spoil(spoilt);
    std::string mismatch;
    EXPECT_FALSE(VerifySeasonEntry(spoilt, berlin, DefaultVerifyRange(), &mismatch)) << c.what;
    EXPECT_NE(mismatch.find("UTC"), std::string::npos) << c.what;
  }
}

// The change is at 10000: 3601 s before it no announcement, 3600 s before and at 9999 one; with
// next = 1 no change is left, so only the summer bit remains.
TEST(SeasonVerifyTest, AnnouncementIsAChangeWithinTheNextHour) {
  const std::vector<TzReference::Change> changes = {{10000, {7200, true}}};
  const LocalState winter{3600, false};
  EXPECT_EQ(ExpectedSeasonStatus(winter, changes, 0, 10000 - 3601), 0);
  EXPECT_EQ(ExpectedSeasonStatus(winter, changes, 0, 10000 - 3600), SEASON_STATUS_ANNOUNCE);
  EXPECT_EQ(ExpectedSeasonStatus(winter, changes, 0, 9999), SEASON_STATUS_ANNOUNCE);
  EXPECT_EQ(ExpectedSeasonStatus(LocalState{7200, true}, changes, 1, 10000), SEASON_STATUS_SUMMER);
}

// Two-digit year times 100 plus the letter's place: 2025b is 2502 and z is 26; without a letter,
// or with no year at all, the result is 0.
TEST(SeasonTableVersionTest, TakenFromTheDatabaseVersion) {
  EXPECT_EQ(TableVersionOf("2025b"), 2502);
  EXPECT_EQ(TableVersionOf("2024a"), 2401);
  EXPECT_EQ(TableVersionOf("2099z"), 9926);
  EXPECT_EQ(TableVersionOf("2025"), 0);
  EXPECT_EQ(TableVersionOf("unknown"), 0);
}

// Every zone and short name appears once, each name fits SEASON_NAME_LEN, and slot 0 is UTC.
TEST(ZoneListTest, CoversTheWorldWithUniqueShortNames) {
  std::set<std::string> zones, names;
  for (size_t i = 0; i < MakerZoneCount(); ++i) {
    const ZoneSpec& z = MakerZones()[i];
    EXPECT_TRUE(zones.insert(z.zone).second) << z.zone;
    EXPECT_TRUE(names.insert(SeasonName(z)).second) << SeasonName(z);
    EXPECT_LE(std::strlen(SeasonName(z)), SEASON_NAME_LEN) << z.zone;
  }
  EXPECT_EQ(MakerZoneCount(), SEASON_MAKER_COUNT);
  EXPECT_STREQ(SeasonName(MakerZones()[0]), "UTC");
}

// The tables as `orbsim init` installs them, loaded by the device's season
// code, against the C library's reading of the zone files at every hour.
TEST_F(SeasonGeneratorTest, InstalledTablesAgreeWithTheDatabaseEveryHour) {
  ASSERT_EQ(WriteSeasonTables(Root()), 0);
  EXPECT_EQ(FileSize(HostPath("/etc/krsn.tbl")), static_cast<long>(SEASON_MAKER_FILE_SIZE));
  EXPECT_EQ(FileSize(HostPath("/etc/usersn.tbl")), static_cast<long>(SEASON_USER_FILE_SIZE));
  EXPECT_EQ(SEASON_MAKER_FILE_SIZE, 5002u);
  EXPECT_EQ(SEASON_USER_FILE_SIZE, 1282u);

  // Loads both installed tables into the device's season code, which reports 1 here.
  ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
  // They pass the checks the device makes before it installs a new table.
  const struct {
    const char* path;
    unsigned count;
  } files[] = {{"/etc/krsn.tbl", SEASON_MAKER_COUNT}, {"/etc/usersn.tbl", SEASON_USER_COUNT}};
  for (const auto& file : files) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSeasonFileBytes(file.path, file.count, &bytes));
    // The check must find no fault in any record; nRecord tells which one failed.
    const tstSeasonFileCheck check = CheckSeasonFile(bytes.data(), bytes.size(), file.count);
    EXPECT_EQ(check.eFault, SeasonFileFault::kNone) << file.path << " record " << check.nRecord;
  }
  SeasonTables tables;
  std::string error;
  ASSERT_TRUE(BuildSeasonTables(DEFAULT_ZONEINFO_DIR, DefaultVerifyRange(), &tables, &error)) << error;
  EXPECT_TRUE(tables.refused.empty()) << tables.refused.front();
  // The maker header carries the version derived from the database; the user header stays at 0.
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), tables.version);
  EXPECT_GT(tables.version, 0);

  const VerifyRange range = DefaultVerifyRange();
  int fixed = 0, yearly = 0;
  for (unsigned n = 0; n < SEASON_MAKER_COUNT; ++n) {
    const ZoneSpec& listed = MakerZones()[n];
    char name[SEASON_NAME_LEN + 1];
    ASSERT_EQ(GetSeasonName(n, name), 0) << listed.zone;
    EXPECT_STREQ(name, SeasonName(listed));
    tstSeasonEntry entry;
    ASSERT_EQ(GetSeasonEntry(n, &entry), 0);
    (entry.byType == SEASON_TYPE_NO_DST ? fixed : yearly)++;

    // Points TZ at this zone's file until the end of the iteration.
    testing::GlibcZone zone(ZoneFile(listed.zone));
    LocalState now = zone.At(range.from);
    int failures = 0;
    // Stops after three failures for one zone so that the output stays short.
    for (int64_t t = range.from; t < range.to && failures < 3; t += 3600) {
      const LocalState in_an_hour = zone.At(t + 3600);
      // An announcement is expected whenever the state one hour on differs from the current one.
      const int expected = (now.isdst ? SEASON_STATUS_SUMMER : 0) | (in_an_hour != now ? SEASON_STATUS_ANNOUNCE : 0);
      timeval tv{};
      tv.tv_sec = static_cast<time_t>(t);
      int32_t offset = 0;
      const int status = GetSeasonOffset(n, tv, offset);
      if (status != expected || offset != now.utoff) {
        ADD_FAILURE() << "season " << n << " (" << listed.zone << ") at " << t << ": " << offset << "/" << status
                      << ", database " << now.utoff << "/" << expected;
        ++failures;
      }
      // The later sample becomes the next hour's current state, so each hour is read from the C
      // library once.
      now = in_an_hour;
    }
  }
  // Fixed offsets and yearly rules of both hemispheres are in the table.
  EXPECT_GT(fixed, 20);
  EXPECT_GT(yearly, 20);

  // User slots are empty, so GetSeasonEntry answers -1 for each.
  for (unsigned n = SEASON_FIRST_USER; n < SEASON_COUNT; ++n) {
    tstSeasonEntry entry;
    EXPECT_EQ(GetSeasonEntry(n, &entry), -1) << n;
  }
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderUser()), 0);
}

}  // namespace
}  // namespace seasongen
