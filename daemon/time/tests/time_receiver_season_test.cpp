// The receiver's season record from a season table in place: the loader
// takes a table that fails its checks as far as it goes, so a slot may hold
// offsets of any size. Those that do not fit the record's 32-bit seconds
// make the season invalid (alarm 8, zeros) instead of a wrapped record.
#include <gtest/gtest.h>

#include <cstdint>

#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_dcf_input.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"

namespace {

using TimeReceiverSeasonTest = timetest::TimeStateTest;

constexpr unsigned kSlot = 95;  // a user season

// The little-endian word at `at` of the season record the input last got.
int32_t RecordWord(const sim::DcfInputState& input, int at) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | input.season[at + i];
  return static_cast<int32_t>(word);
}

TEST_F(TimeReceiverSeasonTest, OffsetsBeyondTheRecordsSecondsMakeTheSeasonInvalid) {
  struct Case {
    const char* name;
    uint8_t type;
    int32_t std_minutes;
    int32_t shift_minutes;
    bool valid;
    int32_t std_seconds;
    int32_t shift_seconds;
  };
  const Case cases[] = {
      {"fixed offset too large", SEASON_TYPE_NO_DST, 0x40000000, 0, false, 0, 0},
      {"fixed offset too small", SEASON_TYPE_NO_DST, -35791395, 0, false, 0, 0},
      {"summer shift too large", SEASON_TYPE_YEARLY, 60, INT32_MAX, false, 0, 0},
      {"fixed dates, shift too small", SEASON_TYPE_FIXED_DATES, 60, INT32_MIN, false, 0, 0},
      {"largest offset that fits", SEASON_TYPE_FIXED_DATES, 35791394, -35791394, true, 2147483640, -2147483640},
      {"fixed offset west", SEASON_TYPE_NO_DST, -300, 0, true, -18000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tstSeasonTableEntry entry{};
    entry.stEntry.byType = c.type;
    entry.stEntry.lStdOffset = c.std_minutes;
    entry.stEntry.lShift = c.shift_minutes;
    uint8_t record[SEASON_RECORD_SIZE];
    EncodeSeasonRecord(entry, record);
    FillSeasonEntry(record, kSlot);
    const unsigned writes = Input(2).season_writes;

    WriteReceiverSeason(kSlot);

    const sim::DcfInputState input = Input(2);
    EXPECT_EQ(input.season_writes, writes + 1);
    EXPECT_EQ(Alarm(ALARM_SOURCE_SEASON), !c.valid);
    EXPECT_EQ(RecordWord(input, 0), c.std_seconds);
    EXPECT_EQ(RecordWord(input, 4), c.shift_seconds);
  }
  const uint8_t empty[SEASON_RECORD_SIZE] = {};
  FillSeasonEntry(empty, kSlot);
}

}  // namespace
