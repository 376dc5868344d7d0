// New season tables through the request path of the configuration thread:
// a complete table is put in place and loaded; a truncated or unsound one is
// refused, and the device keeps the file in place and the local time of the
// seasons it has been using.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "sim/root/file_util.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/orb_util/utc_calendar.h"

namespace cfgtest {
namespace {

constexpr unsigned kEurope = 30;
constexpr unsigned kUserZone = 80;

tstSeasonTableEntry Entry(uint8_t type, int32_t stdMinutes, int32_t shift, const char* name) {
  tstSeasonTableEntry t;
  std::memset(&t, 0, sizeof(t));
  t.stEntry.byType = type;
  t.stEntry.lStdOffset = stdMinutes;
  t.stEntry.lShift = shift;
  // Last Sunday of March 02:00 to last Sunday of October 03:00.
  SetSeasonDates(t.stEntry, {3, -1, 0, 120}, {10, -1, 0, 180});
  std::strncpy(t.szName, name, SEASON_NAME_LEN);
  return t;
}

// A complete table file: `count` records, those of `entries` at their numbers
// (relative to the file), the others empty.
using Slot = std::pair<unsigned, tstSeasonTableEntry>;
std::string Table(unsigned count, uint16_t version, const std::vector<Slot>& entries) {
  std::vector<uint8_t> file(SEASON_HEADER_SIZE + count * SEASON_RECORD_SIZE, 0);
  SetSeasonHeaderVersion(file.data(), version);
  for (const Slot& e : entries) {
    EncodeSeasonRecord(e.second, file.data() + SEASON_HEADER_SIZE + e.first * SEASON_RECORD_SIZE);
  }
  return std::string(file.begin(), file.end());
}

timeval At(int year, int month, int day) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(DaysFromCivil(year, month, day) * 86400 + 12 * 3600);
  return tv;
}

class SeasonInstallTest : public ConfigureTest {
 protected:
  void SetUp() override {
    ConfigureTest::SetUp();
    if (HasFatalFailure()) return;
    old_maker_ = Table(SEASON_MAKER_COUNT, 11, {{kEurope, Entry(SEASON_TYPE_YEARLY, 60, 60, "Europe")}});
    old_user_ = Table(SEASON_USER_COUNT, 21, {{0, Entry(SEASON_TYPE_NO_DST, 330, 0, "India")}});
    WriteFile("/etc/krsn.tbl", old_maker_);
    WriteFile("/etc/usersn.tbl", old_user_);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);  // as at start-up
  }

  // Offset in force in summer 2024, or -1 when the season has none.
  int32_t SummerOffset(unsigned season) {
    int32_t offset = 0;
    return GetSeasonOffset(season, At(2024, 7, 1), offset) < 0 ? -1 : offset;
  }

  // Files in "/etc" left over from writing a table beside the one in place.
  std::vector<std::string> LeftOvers() {
    std::vector<std::string> names;
    DIR* dir = opendir(HostPath("/etc").c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.find(".tbl.") != std::string::npos) names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  std::string old_maker_;
  std::string old_user_;
};

TEST_F(SeasonInstallTest, TruncatedMakersTableIsRefusedAndTheOldOneStaysInUse) {
  ASSERT_EQ(SummerOffset(kEurope), 7200);
  // The same table cut short by a broken transfer: season 30 is not in it.
  const std::string upload = Table(SEASON_MAKER_COUNT, 12, {{kEurope, Entry(SEASON_TYPE_YEARLY, 60, 60, "Europe")}});
  WriteFile("/ram/krsn.tbl", upload.substr(0, 1000));
  Pass();

  EXPECT_NE(LogPos("ERROR: P_Configure: refused /ram/krsn.tbl: too short"), std::string::npos) << Log();
  EXPECT_EQ(LogPos("P_Configure: New KARU season file"), std::string::npos);
  EXPECT_FALSE(sim::Exists(HostPath("/ram/krsn.tbl")));  // refused once, not again every pass
  EXPECT_EQ(ReadFile("/etc/krsn.tbl"), old_maker_);
  EXPECT_EQ(SummerOffset(kEurope), 7200);
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 11);
  EXPECT_EQ(lConfigChanged.load(), 0u);  // nothing new for the outputs
  EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SeasonInstallTest, EachUploadIsJudgedOnItsOwn) {
  // A sound new maker's table and a user table with a record of no known type.
  const std::string maker = Table(SEASON_MAKER_COUNT, 12, {{kEurope, Entry(SEASON_TYPE_YEARLY, 120, 60, "East")}});
  std::string user = Table(SEASON_USER_COUNT, 22, {{0, Entry(SEASON_TYPE_NO_DST, 0, 0, "UTC")}});
  user[SEASON_HEADER_SIZE + 3 * SEASON_RECORD_SIZE + 28] = 9;
  WriteFile("/ram/krsn.tbl", maker);
  WriteFile("/ram/usersn.tbl", user);
  Pass();

  EXPECT_EQ(ReadFile("/etc/krsn.tbl"), maker);
  EXPECT_EQ(SummerOffset(kEurope), 10800);
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 12);
  EXPECT_NE(LogPos("INFO:  P_Configure: New KARU season file"), std::string::npos);

  EXPECT_NE(LogPos("ERROR: P_Configure: refused /ram/usersn.tbl: record 3 bad"), std::string::npos) << Log();
  EXPECT_EQ(LogPos("P_Configure: New user season file"), std::string::npos);
  EXPECT_EQ(ReadFile("/etc/usersn.tbl"), old_user_);
  EXPECT_EQ(SummerOffset(kUserZone), 19800);
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderUser()), 21);

  EXPECT_FALSE(sim::Exists(HostPath("/ram/krsn.tbl")));
  EXPECT_FALSE(sim::Exists(HostPath("/ram/usersn.tbl")));
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_TZSERVER);
  EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SeasonInstallTest, SwappedTablesAreRefused) {
  // A user table uploaded as the maker's and the other way round.
  WriteFile("/ram/krsn.tbl", old_user_);
  WriteFile("/ram/usersn.tbl", old_maker_);
  Pass();
  EXPECT_NE(LogPos("ERROR: P_Configure: refused /ram/krsn.tbl: too short"), std::string::npos) << Log();
  EXPECT_NE(LogPos("ERROR: P_Configure: refused /ram/usersn.tbl: too long"), std::string::npos) << Log();
  EXPECT_EQ(ReadFile("/etc/krsn.tbl"), old_maker_);
  EXPECT_EQ(ReadFile("/etc/usersn.tbl"), old_user_);
  EXPECT_EQ(SummerOffset(kEurope), 7200);
  EXPECT_EQ(SummerOffset(kUserZone), 19800);
}

}  // namespace
}  // namespace cfgtest
