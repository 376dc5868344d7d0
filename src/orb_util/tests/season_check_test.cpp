// The checks a season table must pass before it is installed: size of the
// file and soundness of every record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/orb_util/season_check.h"
#include "src/orb_util/season_format.h"

namespace {

// Zeroes every byte of the entry before filling it, so fields the type does not use are defined
// when the entry is encoded. The dates are {month, week, weekday, minutes}, and the defaults are
// the last Sunday of March at 120 minutes and the last Sunday of October at 180. Each entry gets
// the name "Zone", which takes 5 bytes of szName with its terminator.
tstSeasonTableEntry Entry(uint8_t type, int32_t stdMinutes, int32_t shift, tstSeasonDate start = {3, -1, 0, 120},
                          tstSeasonDate end = {10, -1, 0, 180}) {
  tstSeasonTableEntry t;
  std::memset(&t, 0, sizeof(t));
  t.stEntry.byType = type;
  t.stEntry.lStdOffset = stdMinutes;
  t.stEntry.lShift = shift;
  SetSeasonDates(t.stEntry, start, end);
  std::strcpy(t.szName, "Zone");
  return t;
}

// Encodes the entry into a buffer of exactly SEASON_RECORD_SIZE bytes, the on-file form that
// SeasonRecordIsSound and the file check read.
std::vector<uint8_t> Record(const tstSeasonTableEntry& entry) {
  std::vector<uint8_t> r(SEASON_RECORD_SIZE);
  EncodeSeasonRecord(entry, r.data());
  return r;
}

struct RecordCase {
  const char* what;
  tstSeasonTableEntry entry;
  bool sound;
};

// The cases mark the accepted ranges. Offset and shift pass at magnitude 1440 minutes and fail at
// 1441. Months run 1..12. Weeks run -5..5 without 0. Weekdays run 0..7, where 7 passes like 0. Any
// type outside the empty slot and the three known types fails. A yearly rule whose start month is
// after its end month, with a negative shift, is still sound.
TEST(SeasonCheckTest, RecordsOfKnownTypesWithFieldsInRange) {
  const RecordCase cases[] = {
      {"empty slot", Entry(SEASON_TYPE_EMPTY, 0, 0), true},
      {"fixed offset", Entry(SEASON_TYPE_NO_DST, 330, 0), true},
      {"fixed offset of a day west", Entry(SEASON_TYPE_NO_DST, -1440, 0), true},
      {"fixed offset beyond a day", Entry(SEASON_TYPE_NO_DST, 1441, 0), false},
      {"fixed instants", Entry(SEASON_TYPE_FIXED_DATES, -300, 60), true},
      {"fixed instants, shift beyond a day", Entry(SEASON_TYPE_FIXED_DATES, -300, 1441), false},
      {"yearly rule", Entry(SEASON_TYPE_YEARLY, 60, 60), true},
      {"yearly rule, negative shift", Entry(SEASON_TYPE_YEARLY, 60, -60, {10, -1, 0, 120}, {3, -1, 0, 60}), true},
      {"yearly rule, offset beyond a day", Entry(SEASON_TYPE_YEARLY, -1441, 60), false},
      {"yearly rule, shift beyond a day", Entry(SEASON_TYPE_YEARLY, 60, -1441), false},
      {"weekday 7 and week -5", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, -5, 7, 120}, {10, 5, 7, 180}), true},
      {"start month 0", Entry(SEASON_TYPE_YEARLY, 60, 60, {0, -1, 0, 120}), false},
      {"start month 13", Entry(SEASON_TYPE_YEARLY, 60, 60, {13, -1, 0, 120}), false},
      {"start week 0", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, 0, 0, 120}), false},
      {"start week 6", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, 6, 0, 120}), false},
      {"start weekday 8", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, -1, 8, 120}), false},
      {"end month 0", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, -1, 0, 120}, {0, -1, 0, 180}), false},
      {"end week -6", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, -1, 0, 120}, {10, -6, 0, 180}), false},
      {"end weekday 9", Entry(SEASON_TYPE_YEARLY, 60, 60, {3, -1, 0, 120}, {10, -1, 9, 180}), false},
      {"type 3", Entry(3, 60, 0), false},
      {"type 4", Entry(4, 60, 0), false},
      {"type 6", Entry(6, 60, 0), false},
      {"type 255", Entry(255, 60, 0), false},
  };
  for (const RecordCase& c : cases) {
    // Builds a fresh record for each case and streams the case name, so a failure says which row
    // broke.
    EXPECT_EQ(SeasonRecordIsSound(Record(c.entry).data()), c.sound) << c.what;
  }
}

// A file of `count` sound records, `size` bytes long (cut or padded).
std::vector<uint8_t> File(unsigned count, size_t size) {
  // The header is filler 'h' bytes. After it come `count` copies of one sound yearly record.
  std::vector<uint8_t> f(SEASON_HEADER_SIZE, 'h');
  for (unsigned i = 0; i < count; ++i) {
    const std::vector<uint8_t> r = Record(Entry(SEASON_TYPE_YEARLY, 60, 60));
    f.insert(f.end(), r.begin(), r.end());
  }
  // Cuts the file mid-record when `size` is smaller than what was built, or pads with zero bytes
  // when it is larger. For example, maker + 1 appends a single zero byte.
  f.resize(size, 0);
  return f;
}

TEST(SeasonCheckTest, FileSizeAndTheFirstBadRecord) {
  // Both expected sizes must equal the fixed size constants, so any change to the header or record
  // size shows up here first.
  const size_t maker = SeasonFileSize(SEASON_MAKER_COUNT);
  const size_t user = SeasonFileSize(SEASON_USER_COUNT);
  EXPECT_EQ(maker, SEASON_MAKER_FILE_SIZE);
  EXPECT_EQ(user, SEASON_USER_FILE_SIZE);

  // The count tells the check which size to expect. A user-sized file checked with the maker's
  // count is short, and a maker-sized file checked with the user count is long, so the maker's
  // table is the larger one.
  const struct {
    const char* what;
    unsigned count;
    std::vector<uint8_t> file;
    SeasonFileFault fault;
  } cases[] = {
      {"complete maker's table", SEASON_MAKER_COUNT, File(SEASON_MAKER_COUNT, maker), SeasonFileFault::kNone},
      {"complete user table", SEASON_USER_COUNT, File(SEASON_USER_COUNT, user), SeasonFileFault::kNone},
      {"empty file", SEASON_MAKER_COUNT, {}, SeasonFileFault::kShort},
      {"header only", SEASON_MAKER_COUNT, File(0, SEASON_HEADER_SIZE), SeasonFileFault::kShort},
      {"one byte missing", SEASON_MAKER_COUNT, File(SEASON_MAKER_COUNT, maker - 1), SeasonFileFault::kShort},
      {"one byte more", SEASON_MAKER_COUNT, File(SEASON_MAKER_COUNT, maker + 1), SeasonFileFault::kLong},
      {"user table as maker's", SEASON_MAKER_COUNT, File(SEASON_USER_COUNT, user), SeasonFileFault::kShort},
      {"maker's table as user table", SEASON_USER_COUNT, File(SEASON_MAKER_COUNT, maker), SeasonFileFault::kLong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckSeasonFile(c.file.data(), c.file.size(), c.count).eFault, c.fault) << c.what;
  }

  // Puts two faults into a complete user table. Byte 28 of a record is its type and byte 16 its
  // start month; records are counted from 0 after the header.
  std::vector<uint8_t> bad = File(SEASON_USER_COUNT, user);
  bad[SEASON_HEADER_SIZE + 7 * SEASON_RECORD_SIZE + 28] = 9;   // type of record 7
  bad[SEASON_HEADER_SIZE + 19 * SEASON_RECORD_SIZE + 16] = 0;  // start month of record 19
  // Only the first bad record in file order is reported, so record 7 hides record 19.
  tstSeasonFileCheck check = CheckSeasonFile(bad.data(), bad.size(), SEASON_USER_COUNT);
  EXPECT_EQ(check.eFault, SeasonFileFault::kBadRecord);
  EXPECT_EQ(check.nRecord, 7u);
  char text[32];
  // The 32-byte buffer receives the text form of the fault, which names the record number.
  EXPECT_STREQ(SeasonFileFaultText(check, text, sizeof text), "record 7 bad");

  // Setting record 7 back to the empty type makes it sound again, so the next fault in order,
  // record 19, comes to light.
  bad[SEASON_HEADER_SIZE + 7 * SEASON_RECORD_SIZE + 28] = SEASON_TYPE_EMPTY;
  check = CheckSeasonFile(bad.data(), bad.size(), SEASON_USER_COUNT);
  EXPECT_EQ(check.eFault, SeasonFileFault::kBadRecord);
  EXPECT_EQ(check.nRecord, 19u);

  // For faults that are not about a record, nRecord is ignored. kNone yields an empty string.
  EXPECT_STREQ(SeasonFileFaultText({SeasonFileFault::kShort, 0}, text, sizeof text), "too short");
  EXPECT_STREQ(SeasonFileFaultText({SeasonFileFault::kLong, 0}, text, sizeof text), "too long");
  EXPECT_STREQ(SeasonFileFaultText({SeasonFileFault::kNone, 0}, text, sizeof text), "");
}

}  // namespace
