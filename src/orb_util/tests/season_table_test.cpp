// Loading the season files and the queries on the loaded table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim/testing/sim_root.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/orb_util/utc_calendar.h"

namespace {

// The fixture writes the maker's file and the user file at these paths, and InitSeason and
// LoadSeasonTables read them from there.
constexpr const char* MAKER = "/etc/krsn.tbl";
constexpr const char* USER = "/etc/usersn.tbl";

// Writes the low `bytes` bytes of v at pos, least significant first; for example, 120 in 2 bytes
// gives 0x78 0x00. The string must already reach pos + bytes, since nothing is appended.
void Put(std::string& s, size_t pos, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[pos + i] = static_cast<char>(v >> (8 * i));
}

// Records written byte by byte at the positions of the file format.
std::string Record(uint8_t type, const std::string& name) {
  // A zero-filled record with the type at byte 28 and the name from byte 31. No terminator is
  // added beyond the zero fill, so a name of SEASON_NAME_LEN characters fills its field
  // completely.
  std::string r(SEASON_RECORD_SIZE, '\0');
  r[28] = static_cast<char>(type);
  r.replace(31, name.size(), name);
  return r;
}
// Byte layout: shift at 0, standard offset at 4, start and end instants at 8 and 12, start
// month/week/weekday at 16..18, start minutes at 20, end month/week/weekday at 22..24, and end
// minutes at 26. Multi-byte values are little-endian.
std::string YearlyRecord(const std::string& name, int32_t stdOffset, int32_t shift) {
  std::string r = Record(SEASON_TYPE_YEARLY, name);
  Put(r, 0, static_cast<uint32_t>(shift), 4);
  Put(r, 4, static_cast<uint32_t>(stdOffset), 4);
  Put(r, 8, 0xdeadbeef, 4);  // instants are not used by yearly rules
  Put(r, 12, 0xdeadbeef, 4);
  // The week -1 is stored as its byte value, a signed char.
  r[16] = 3, r[17] = static_cast<char>(-1), r[18] = 0;  // last Sunday of March
  Put(r, 20, 120, 2);                                  // 02:00
  r[22] = 10, r[23] = static_cast<char>(-1), r[24] = 7;  // last Sunday (7) of October
  Put(r, 26, 180, 2);                                   // 03:00
  return r;
}
// The start and end instants are raw 32-bit counts, written at bytes 8 and 12.
std::string FixedDatesRecord(const std::string& name, int32_t stdOffset, int32_t shift, uint32_t start,
                             uint32_t end) {
  std::string r = Record(SEASON_TYPE_FIXED_DATES, name);
  Put(r, 0, static_cast<uint32_t>(shift), 4);
  Put(r, 4, static_cast<uint32_t>(stdOffset), 4);
  Put(r, 8, start, 4);
  Put(r, 12, end, 4);
  r[16] = 4;  // rule fields are not used by fixed instants
  return r;
}
// The shift of 60 and month 3 are planted so that the tests can show the loader does not take them
// for this type.
std::string NoDstRecord(const std::string& name, int32_t stdOffset) {
  std::string r = Record(SEASON_TYPE_NO_DST, name);
  Put(r, 0, 60, 4);  // a shift is ignored
  Put(r, 4, static_cast<uint32_t>(stdOffset), 4);
  r[16] = 3;
  return r;
}

// Stores the version as two little-endian bytes at offset 24. The other header bytes stay 'h',
// which lets the tests see that the header is kept as read.
std::string Header(uint16_t version) {
  std::string h(SEASON_HEADER_SIZE, 'h');
  Put(h, 24, version, 2);
  return h;
}

// A file of `count` records with `records` at the front and empty slots after.
std::string File(uint16_t version, const std::vector<std::string>& records, unsigned count) {
  // Records given are placed first, and the remaining slots are filled with all-zero records,
  // which load as empty slots. If more records are given than `count`, nothing is trimmed and the
  // file grows.
  std::string f = Header(version);
  for (const std::string& r : records) f += r;
  for (size_t i = records.size(); i < count; ++i) f += std::string(SEASON_RECORD_SIZE, '\0');
  return f;
}

// UTC midnight of the given civil day plus whole hours, with zero microseconds.
timeval At(int year, int month, int day, int hour) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(DaysFromCivil(year, month, day) * 86400 + hour * 3600);
  return tv;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // Searching again from pos + 1 means overlapping occurrences are counted too.
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

// The simulated root holds the table files and the log file, so tests can write tables and read
// back what InitSeason logged.
class SeasonTableTest : public sim::SimRootTest {
 protected:
  void WriteTables(const std::string& maker, const std::string& user) {
    WriteFile(MAKER, maker);
    WriteFile(USER, user);
  }
  std::string Name(unsigned n) {
    char name[SEASON_NAME_LEN + 1];
    return GetSeasonName(n, name) == 0 ? name : "Unknown season";
  }
};

// Maker records take the numbers from 0, and user record i answers to 80 + i; for example,
// user[19] is season 99. Slots left zero stay empty.
TEST_F(SeasonTableTest, LoadsBothFilesIntoTheirNumbers) {
  const std::string longName(SEASON_NAME_LEN, 'N');  // fills the field, no terminator in the file
  std::vector<std::string> maker(SEASON_MAKER_COUNT, std::string(SEASON_RECORD_SIZE, '\0'));
  maker[0] = NoDstRecord("UTC", 0);
  maker[1] = YearlyRecord("Europe/Berlin", 60, 60);
  maker[79] = NoDstRecord(longName, 330);
  std::vector<std::string> user(SEASON_USER_COUNT, std::string(SEASON_RECORD_SIZE, '\0'));
  user[0] = FixedDatesRecord("Event", -300, 60, 100, 200);
  user[19] = NoDstRecord("Last user", -600);
  WriteTables(File(2502, maker, SEASON_MAKER_COUNT), File(7, user, SEASON_USER_COUNT));

  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 2502);
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderUser()), 7);
  EXPECT_EQ(GetSeasonHeaderKARU()[0], 'h');  // the rest of the header is kept as read

  EXPECT_EQ(Name(0), "UTC");
  EXPECT_EQ(Name(1), "Europe/Berlin");
  EXPECT_EQ(Name(2), "Unknown season");
  EXPECT_EQ(Name(79), longName);
  EXPECT_EQ(Name(80), "Event");
  EXPECT_EQ(Name(99), "Last user");

  // For a yearly rule, lStart and lEnd hold the switch minutes 120 and 180 rather than instants.
  // Weekday 7 is kept as read, not turned into 0.
  tstSeasonEntry e;
  ASSERT_EQ(GetSeasonEntry(1, &e), 0);
  EXPECT_EQ(e.byType, SEASON_TYPE_YEARLY);
  EXPECT_EQ(e.lStdOffset, 60);
  EXPECT_EQ(e.lShift, 60);
  EXPECT_EQ(e.byStartMonth, 3);
  EXPECT_EQ(e.cStartWeek, -1);
  EXPECT_EQ(e.byStartWeekday, 0);
  EXPECT_EQ(e.lStart, 120u);
  EXPECT_EQ(e.byEndMonth, 10);
  EXPECT_EQ(e.cEndWeek, -1);
  EXPECT_EQ(e.byEndWeekday, 7);
  EXPECT_EQ(e.lEnd, 180u);
  // Compares only the 13 characters of "Europe/Berlin", so whatever follows it in szName does not
  // matter here.
  EXPECT_EQ(std::string(e.szName, 13), "Europe/Berlin");

  ASSERT_EQ(GetSeasonEntry(80, &e), 0);
  EXPECT_EQ(e.byType, SEASON_TYPE_FIXED_DATES);
  EXPECT_EQ(e.lStart, 100u);
  EXPECT_EQ(e.lEnd, 200u);
  EXPECT_EQ(e.lShift, 60);
  EXPECT_EQ(e.lStdOffset, -300);
  EXPECT_EQ(e.byStartMonth, 0);  // not taken for fixed instants

  // The entry's name is cut to SEASON_ENTRY_NAME_LEN characters, while GetSeasonName above gave
  // all SEASON_NAME_LEN.
  ASSERT_EQ(GetSeasonEntry(79, &e), 0);
  EXPECT_EQ(e.lShift, 0);  // a type-5 record gives the standard offset only
  EXPECT_EQ(e.byStartMonth, 0);
  EXPECT_EQ(std::string(e.szName, SEASON_ENTRY_NAME_LEN), longName.substr(0, SEASON_ENTRY_NAME_LEN));
  EXPECT_EQ(GetSeasonEntry(2, &e), -1);

  // Offsets come back in seconds. July under the yearly rule is 60 + 60 minutes, giving 7200 with
  // status 2. 330 minutes gives 19800, and -600 gives -36000.
  int32_t offset = 0;
  EXPECT_EQ(GetSeasonOffset(1, At(2024, 7, 1, 12), offset), 2);
  EXPECT_EQ(offset, 7200);
  EXPECT_EQ(GetSeasonOffset(79, At(2024, 7, 1, 12), offset), 0);
  EXPECT_EQ(offset, 19800);
  EXPECT_EQ(GetSeasonOffset(99, At(2024, 7, 1, 12), offset), 0);
  EXPECT_EQ(offset, -36000);
}

TEST_F(SeasonTableTest, NumbersFromOneHundredAndEmptySlots) {
  WriteTables(File(1, {YearlyRecord("Europe/Berlin", 60, 60)}, SEASON_MAKER_COUNT), File(1, {}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);

  // Numbers past the last slot, 0xffffffff included, return -1 and leave the output untouched. An
  // empty slot within range also returns -1 but sets the offset to 0.
  for (unsigned n : {100u, 101u, 255u, 0xffffffffu}) {
    int32_t offset = 4711;
    EXPECT_EQ(GetSeasonOffset(n, At(2024, 7, 1, 0), offset), -1) << n;
    EXPECT_EQ(offset, 4711) << n;  // untouched
    EXPECT_EQ(GetSeasonOffsetWinterOnly(n, At(2024, 7, 1, 0), offset), -1) << n;
    EXPECT_EQ(offset, 4711) << n;
    tstSeasonEntry e;
    EXPECT_EQ(GetSeasonEntry(n, &e), -1) << n;
    EXPECT_EQ(Name(n), "Unknown season") << n;
  }
  int32_t offset = 4711;
  EXPECT_EQ(GetSeasonOffset(5, At(2024, 7, 1, 0), offset), -1);  // empty slot
  EXPECT_EQ(offset, 0);

  // The winter offset ignores summer time and does not look at the type.
  EXPECT_EQ(GetSeasonOffsetWinterOnly(0, At(2024, 7, 1, 0), offset), 0);
  EXPECT_EQ(offset, 3600);
  EXPECT_EQ(GetSeasonOffsetWinterOnly(5, At(2024, 7, 1, 0), offset), 0);
  EXPECT_EQ(offset, 0);
}

TEST_F(SeasonTableTest, UnknownTypeKeepsNameButHasNoOffset) {
  std::string odd = YearlyRecord("Odd", 60, 60);
  // Type 7 is none of the known types. The loader keeps only the type and the name, so the offset
  // query fails and zeroes its output.
  odd[28] = 7;
  WriteTables(File(1, {odd}, SEASON_MAKER_COUNT), File(1, {}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(0), "Odd");
  tstSeasonEntry e;
  ASSERT_EQ(GetSeasonEntry(0, &e), 0);
  EXPECT_EQ(e.byType, 7);
  EXPECT_EQ(e.lStdOffset, 0);  // nothing but type and name taken
  int32_t offset = 1;
  EXPECT_EQ(GetSeasonOffset(0, At(2024, 7, 1, 0), offset), -1);
  EXPECT_EQ(offset, 0);
}

// InitSeason returns 1 only when both files load and 0 when either one is missing.
TEST_F(SeasonTableTest, MissingFiles) {
  WriteTables(File(1, {NoDstRecord("UTC", 0)}, SEASON_MAKER_COUNT),
              File(1, {NoDstRecord("User", 60)}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);

  // Without the user file: seasons 0..79 stay usable, 80..99 are empty.
  ASSERT_EQ(InitSeason(MAKER, "/etc/none.tbl"), 0);
  EXPECT_EQ(Name(0), "UTC");
  EXPECT_EQ(Name(80), "Unknown season");

  // Without the maker's file every slot is empty, the user file is not read.
  ASSERT_EQ(InitSeason("/etc/none.tbl", USER), 0);
  int32_t offset = 1;
  EXPECT_EQ(GetSeasonOffset(0, At(2024, 1, 1, 0), offset), -1);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(Name(0), "Unknown season");
  EXPECT_EQ(Name(80), "Unknown season");
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 0);
}

// The cut third record keeps bytes 0..39, which covers its standard offset at byte 4 and its type
// at byte 28. Its 180 minutes therefore give 10800 seconds.
TEST_F(SeasonTableTest, ShortFileLeavesTheRemainingSlotsEmpty) {
  // Two whole records, then 40 bytes of a third: enough for its type and offset.
  std::string maker = Header(3) + NoDstRecord("A", 60) + NoDstRecord("B", 120) + NoDstRecord("C", 180).substr(0, 40);
  WriteTables(maker, File(1, {}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(1), "B");
  int32_t offset = 0;
  EXPECT_EQ(GetSeasonOffset(2, At(2024, 1, 1, 0), offset), 0);
  EXPECT_EQ(offset, 10800);
  EXPECT_EQ(Name(3), "Unknown season");
  EXPECT_EQ(Name(79), "Unknown season");
}

// A maker's file one byte short and a user record with month 13 are both loaded as far as they go.
// Each fault is written to the log with the file's path.
TEST_F(SeasonTableTest, TablesThatFailTheChecksAreTakenAsFarAsTheyGoAndLogged) {
  std::string odd = YearlyRecord("Odd", 60, 60);
  odd[16] = 13;  // no such month
  const std::string maker = File(1, {NoDstRecord("UTC", 0), NoDstRecord("B", 120)}, SEASON_MAKER_COUNT);
  WriteTables(maker.substr(0, maker.size() - 1), File(1, {NoDstRecord("U", 60), odd}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(1), "B");
  EXPECT_EQ(Name(80), "U");
  EXPECT_EQ(Name(81), "Odd");
  const std::string log = ReadFile("/var/log/orb.log");
  EXPECT_NE(log.find("ERROR: InitSeason: /etc/krsn.tbl too short"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: InitSeason: /etc/usersn.tbl record 1 bad"), std::string::npos) << log;

  // Complete, sound tables load without a word.
  WriteTables(maker, File(1, {NoDstRecord("U", 60)}, SEASON_USER_COUNT) + "x");
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  const std::string later = ReadFile("/var/log/orb.log").substr(log.size());
  EXPECT_EQ(later.find("/etc/krsn.tbl"), std::string::npos) << later;
  EXPECT_NE(later.find("ERROR: InitSeason: /etc/usersn.tbl too long"), std::string::npos) << later;

  // An empty maker's file is opened but holds nothing.
  WriteTables("", File(1, {NoDstRecord("U", 60)}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(0), "Unknown season");
  EXPECT_EQ(Name(80), "U");
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 0);
  EXPECT_EQ(CountOf(ReadFile("/var/log/orb.log"), "ERROR: InitSeason: /etc/krsn.tbl too short"), 2);
}

// LoadSeasonTables clears the slots in the same way as InitSeason, and it also names which table
// was missing.
TEST_F(SeasonTableTest, LoadTellsWhichTableIsMissing) {
  const std::string maker = File(1, {NoDstRecord("UTC", 0)}, SEASON_MAKER_COUNT);
  const std::string user = File(1, {NoDstRecord("User", 60)}, SEASON_USER_COUNT);
  WriteTables(maker, user);
  EXPECT_EQ(LoadSeasonTables(MAKER, USER), SeasonLoadResult::kLoaded);
  EXPECT_EQ(Name(80), "User");
  EXPECT_EQ(LoadSeasonTables(MAKER, "/etc/none.tbl"), SeasonLoadResult::kNoUserTable);
  EXPECT_EQ(Name(0), "UTC");
  EXPECT_EQ(Name(80), "Unknown season");
  EXPECT_EQ(LoadSeasonTables("/etc/none.tbl", USER), SeasonLoadResult::kNoMakerTable);
  EXPECT_EQ(Name(0), "Unknown season");
}

// A reload clears every slot the new file leaves empty, and it takes the new header version.
TEST_F(SeasonTableTest, ReloadReplacesTheTable) {
  WriteTables(File(1, {NoDstRecord("UTC", 0), NoDstRecord("Old", 60)}, SEASON_MAKER_COUNT),
              File(1, {}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(1), "Old");

  WriteTables(File(2, {NoDstRecord("UTC", 0)}, SEASON_MAKER_COUNT), File(1, {}, SEASON_USER_COUNT));
  ASSERT_EQ(InitSeason(MAKER, USER), 1);
  EXPECT_EQ(Name(1), "Unknown season");
  EXPECT_EQ(SeasonHeaderVersion(GetSeasonHeaderKARU()), 2);
}

// Decoding, encoding and decoding again must give byte-identical entries. The type, name and
// standard offset, which are used by every type, must land back at bytes 28, 31 and 4. Other bytes
// are not compared with the source, because fields a type does not use are written as zero.
TEST(SeasonFormatTest, EncodeIsTheInverseOfDecodeForEveryType) {
  const std::string records[] = {
      YearlyRecord("Europe/Berlin", 60, 60),
      FixedDatesRecord("Event", -300, 60, 100, 200),
      NoDstRecord("Asia/Kathmandu", 345),
      Record(SEASON_TYPE_EMPTY, ""),
  };
  for (const std::string& r : records) {
    tstSeasonTableEntry entry;
    DecodeSeasonRecord(reinterpret_cast<const uint8_t*>(r.data()), &entry);
    uint8_t encoded[SEASON_RECORD_SIZE];
    EncodeSeasonRecord(entry, encoded);
    tstSeasonTableEntry again;
    DecodeSeasonRecord(encoded, &again);
    EXPECT_EQ(std::memcmp(&entry, &again, sizeof(entry)), 0) << entry.szName;
    // Fields the type uses are at their places; unused ones are written as zero.
    EXPECT_EQ(encoded[28], static_cast<uint8_t>(r[28]));
    EXPECT_EQ(std::memcmp(encoded + 31, r.data() + 31, SEASON_NAME_LEN), 0);
    EXPECT_EQ(std::memcmp(encoded + 4, r.data() + 4, 4), 0);
  }
}

}  // namespace
