// Loading of switching program files and the choice of program and command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/services/program_file.h"
#include "daemon/services/tests/switch/prog_builder.h"
#include "sim/receivers/civil_time.h"
#include "sim/testing/sim_root.h"

namespace switchtest {
namespace {

// Broken-down time of a date and time (weekday and day of year filled in).
tm At(int year, int month, int day, int hour = 12, int minute = 0) {
  // Converting the UTC seconds back through gmtime_r, rather than filling tm fields by hand, is
  // what supplies tm_wday and tm_yday; for example, 2027-01-18 comes out with tm_wday 1 (Monday),
  // which the weekday masks of the command nodes are matched against.
  const time_t s = static_cast<time_t>(sim::UtcSecondsOf(year, month, day, hour, minute, 0));
  tm t{};
  gmtime_r(&s, &t);
  return t;
}

// Returns whatever ParseProgData returns; in these tests that is 0 for a loaded file and -1 for a
// refused one.
int Load(CProgram& p, const std::string& bytes) {
  return p.ParseProgData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Channel 1 runs program 1: on at 07:00, off at 18:00, Monday to Friday.
ProgBuilder OfficeHours() {
  ProgBuilder b;
  // Always writes channel 1's date list with one all-wildcard node at index 0, and Commands then
  // puts program 1's two command nodes after it, because the builder's node counter runs on across
  // calls; 129 is the on value and 128 the off value.
  b.Always(1, 1).Commands(1, {{7, 0, kMonFri, 129}, {18, 0, kMonFri, 128}});
  return b;
}

TEST(ProgramFileTest, LoadsUpToTheEndRecordAndKeepsTheHeader) {
  CProgram p;
  ASSERT_EQ(Load(p, OfficeHours().Build()), 0);
  EXPECT_TRUE(p.Loaded());
  // These values come from the fixed header record that ProgBuilder::Records writes ahead of all
  // other records.
  EXPECT_EQ(p.Header().nFirst, 1);
  EXPECT_EQ(p.Header().nSecond, 2);
  EXPECT_STREQ(p.Header().szText, "test programs");
  // FindActualProgram counts channels from 0, so index 0 reads the list the builder wrote for
  // channel 1.
  EXPECT_EQ(p.FindActualProgram(0, At(2027, 1, 18)), 1);
  EXPECT_EQ(p.FindActualProgram(1, At(2027, 1, 18)), 0);  // channel 2 has none
}

// Any fault in any record: -1 and no programs at all, also not those of the
// records before the fault.
TEST(ProgramFileTest, AFaultInAnyRecordLeavesNoPrograms) {
  // Kept as separate records so that exactly one of them can be spoilt per run while the others
  // stay intact.
  const std::vector<std::string> records = OfficeHours().Records();
  struct Fault {
    const char* name;
    void (*spoil)(std::string&);
  };
  // Each fault alters one byte of one record: the third byte from the end, byte 4, the leading
  // mark or the final byte.
  const Fault faults[] = {
      {"checksum", [](std::string& r) { r[r.size() - 3] = static_cast<char>(r[r.size() - 3] + 1); }},
      {"data byte", [](std::string& r) { r[4] = static_cast<char>(r[4] ^ 0x40); }},
      {"no mark", [](std::string& r) { r[0] = ';'; }},
      {"no CR LF", [](std::string& r) { r[r.size() - 1] = '\r'; }},
  };
  // Every fault is tried at every position, from the header to the end record, so even a fault
  // after a fully good channel entry and good nodes must discard those too.
  for (const Fault& fault : faults) {
    for (size_t spoilt = 0; spoilt < records.size(); ++spoilt) {
      std::string file;
      for (size_t i = 0; i < records.size(); ++i) {
        std::string r = records[i];
        if (i == spoilt) fault.spoil(r);
        file += r;
      }
      CProgram p;
      EXPECT_EQ(Load(p, file), -1) << fault.name << " in record " << spoilt;
      EXPECT_FALSE(p.Loaded());
      EXPECT_EQ(p.FindActualProgram(0, At(2027, 1, 18)), 0) << fault.name << " in record " << spoilt;
      // With nothing loaded, a command query falls back to 128, the off value.
      EXPECT_EQ(p.FindActualCommand(1, At(2027, 1, 18, 12)), 128) << fault.name << " in record " << spoilt;
    }
  }
}

TEST(ProgramFileTest, TruncatedFilesAndFilesWithoutEndRecordFail) {
  const std::string whole = OfficeHours().Build();
  // Every prefix strictly shorter than the whole file, from the empty string upward, lacks a
  // complete end record and must be refused.
  for (size_t size = 0; size < whole.size(); ++size) {
    CProgram p;
    EXPECT_EQ(Load(p, whole.substr(0, size)), -1) << size;
    EXPECT_EQ(p.FindActualProgram(0, At(2027, 1, 18)), 0) << size;
  }
}

TEST(ProgramFileTest, RecordsBeyondTheirTableFail) {
  struct Case {
    uint8_t type;
    // A record of 2 data bytes at `fits` ends at byte fits+2, e.g. 10240 for both node tables, so
    // one address more puts its last byte outside the table.
    uint16_t fits;  // highest address of a 2-byte record that fits
  };
  for (const Case& c : {Case{PROG_REC_NODES, 10238}, Case{PROG_REC_NODES2, 10238}, Case{PROG_REC_CHANNELS, 382},
                        Case{PROG_REC_PROGRAMS, 592}}) {
    CProgram inside;
    // The builder here holds only the header, this one record and the end record, so the result
    // depends on the address check alone.
    EXPECT_EQ(Load(inside, ProgBuilder().Add(Record(c.type, c.fits, {1, 2})).Build()), 0) << int(c.type);
    CProgram beyond;
    EXPECT_EQ(Load(beyond, ProgBuilder().Add(Record(c.type, c.fits + 1, {1, 2})).Build()), -1) << int(c.type);
  }
}

TEST(ProgramFileTest, UnknownRecordTypesAreSkipped) {
  CProgram p;
  // An unknown type is accepted even at address 0xFFFF, which no known table could hold, and the
  // programs around it still load.
  ASSERT_EQ(Load(p, OfficeHours().Add(Record(0x33, 0xFFFF, {9, 9, 9})).Build()), 0);
  EXPECT_EQ(p.FindActualCommand(1, At(2027, 1, 18, 12)), 129);
}

TEST(ProgramFileTest, ALaterFaultyLoadEmptiesAnEarlierGoodOne) {
  CProgram p;
  ASSERT_EQ(Load(p, OfficeHours().Build()), 0);
  // A 40-byte prefix fails, and the test then checks that the earlier good load's programs are
  // gone as well, not kept as a fallback.
  ASSERT_EQ(Load(p, OfficeHours().Build().substr(0, 40)), -1);
  EXPECT_EQ(p.FindActualProgram(0, At(2027, 1, 18)), 0);
}

class ProgramFileOnDevice : public sim::SimRootTest {};

TEST_F(ProgramFileOnDevice, ReadsTheFileAndRefusesMissingAndOversizedOnes) {
  WriteFile("/var/local/orb/office.prg", OfficeHours().Build());
  CProgram p;
  EXPECT_EQ(p.ParseProgFile("/var/local/orb/office.prg"), 0);
  EXPECT_EQ(p.FindActualCommand(1, At(2027, 1, 18, 12)), 129);
  // A file that cannot be read returns -1 and, as the next line shows, also drops the programs
  // loaded from office.prg.
  EXPECT_EQ(p.ParseProgFile("/var/local/orb/missing.prg"), -1);
  EXPECT_EQ(p.FindActualProgram(0, At(2027, 1, 18)), 0);
  // A good file padded beyond the limit after its end record.
  std::string big = OfficeHours().Build();
  // The content before the padding is a good file, so PROG_FILE_MAX + 1 bytes are refused on size
  // alone, and bytes after the end record are not checked.
  big.resize(static_cast<size_t>(PROG_FILE_MAX) + 1, '\0');
  WriteFile("/var/local/orb/big.prg", big);
  EXPECT_EQ(p.ParseProgFile("/var/local/orb/big.prg"), -1);
  // Exactly PROG_FILE_MAX bytes are accepted, so the limit is inclusive.
  big.resize(static_cast<size_t>(PROG_FILE_MAX));
  WriteFile("/var/local/orb/big.prg", big);
  EXPECT_EQ(p.ParseProgFile("/var/local/orb/big.prg"), 0);
}

// Monday to Friday on at 07:00 and off at 18:00: on from 07:00 to 18:00 on
// those days, off from Friday 18:00 until Monday 07:00 (2027-01-18 is a
// Monday).
TEST(FindActualCommandTest, OfficeHoursAcrossAWeek) {
  CProgram p;
  ASSERT_EQ(Load(p, OfficeHours().Build()), 0);
  struct Case {
    int day, hour, minute;
    uint8_t value;
  };
  // Monday midnight looks back to Friday the 15th at 18:00 (off); Saturday the 23rd and Sunday the
  // 24th have no node of their own, so Friday 18:00 stays the latest until Monday the 25th at
  // 07:00.
  const Case cases[] = {
      {18, 0, 0, 128},   {18, 6, 59, 128},  {18, 7, 0, 129},   {18, 7, 1, 129},   {18, 12, 0, 129},
      {18, 17, 59, 129}, {18, 18, 0, 128},  {18, 23, 59, 128}, {19, 0, 0, 128},   {19, 7, 0, 129},
      {20, 13, 30, 129}, {22, 6, 59, 128},  {22, 7, 0, 129},   {22, 17, 59, 129}, {22, 18, 0, 128},
      {23, 7, 0, 128},   {23, 12, 0, 128},  {24, 7, 0, 128},   {24, 23, 59, 128}, {25, 6, 59, 128},
      {25, 7, 0, 129},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.FindActualCommand(1, At(2027, 1, c.day, c.hour, c.minute)), c.value)
        << "Jan " << c.day << " " << c.hour << ":" << c.minute;
  }
}

// Every hour / every minute nodes and the most recent occurrence of each.
TEST(FindActualCommandTest, WildcardsTakeTheirMostRecentOccurrence) {
  struct Case {
    const char* name;
    std::vector<CommandNode> nodes;
    int day, hour, minute;
    uint8_t value;
  };
  // For 10:10 the latest hourly node is 9:45, which is off; for 0:10 it is 23:45 of the day
  // before. On Saturday at 19:00 the Saturday node still lies ahead, so Friday 08:00 is the
  // latest.
  const Case cases[] = {
      // Every hour at :30 on (130), every hour at :45 off.
      {"hourly, before :30", {{kEvery, 30, kAllWeek, 130}, {kEvery, 45, kAllWeek, 128}}, 18, 10, 10, 128},
      {"hourly, at :30", {{kEvery, 30, kAllWeek, 130}, {kEvery, 45, kAllWeek, 128}}, 18, 10, 30, 130},
      {"hourly, after :30", {{kEvery, 30, kAllWeek, 130}, {kEvery, 45, kAllWeek, 128}}, 18, 10, 40, 130},
      {"hourly, after :45", {{kEvery, 30, kAllWeek, 130}, {kEvery, 45, kAllWeek, 128}}, 18, 10, 50, 128},
      {"hourly, hour 0 before :30", {{kEvery, 30, kAllWeek, 130}, {kEvery, 45, kAllWeek, 128}}, 18, 0, 10, 128},
      // Every minute of hour 9 on, 10:00 off.
      {"every minute of 9, at 9:17", {{9, kEvery, kAllWeek, 129}, {10, 0, kAllWeek, 128}}, 18, 9, 17, 129},
      {"every minute of 9, at 9:59", {{9, kEvery, kAllWeek, 129}, {10, 0, kAllWeek, 128}}, 18, 9, 59, 129},
      {"every minute of 9, at 10:00", {{9, kEvery, kAllWeek, 129}, {10, 0, kAllWeek, 128}}, 18, 10, 0, 128},
      {"every minute of 9, at 8:00", {{9, kEvery, kAllWeek, 129}, {10, 0, kAllWeek, 128}}, 18, 8, 0, 128},
      // Saturday only: its 20:00 node stays the latest all week.
      {"saturday, on tuesday", {{20, 0, 0x20, 129}, {8, 0, kMonFri, 128}}, 19, 7, 0, 128},
      {"saturday, on sunday", {{20, 0, 0x20, 129}, {8, 0, kMonFri, 128}}, 24, 7, 0, 129},
      {"saturday, same weekday earlier", {{20, 0, 0x20, 129}, {8, 0, kMonFri, 128}}, 23, 19, 0, 128},
      // A node without weekdays never counts.
      {"empty mask", {{12, 0, 0, 129}}, 18, 12, 0, 128},
      // Pulses only at their own minute.
      {"pulse at its minute", {{12, 0, kAllWeek, 5}}, 18, 12, 0, 5},
      {"pulse after its minute", {{12, 0, kAllWeek, 5}}, 18, 12, 1, 128},
      {"carry value at its minute", {{12, 0, kAllWeek, 75}}, 18, 12, 0, 75},
      {"ties: the first node", {{12, 0, kAllWeek, 129}, {12, 0, kAllWeek, 130}}, 18, 13, 0, 129},
  };
  for (const Case& c : cases) {
    // A fresh builder per case restarts node indices at 0. No date list is needed, since
    // FindActualCommand takes the program number directly.
    ProgBuilder b;
    b.Commands(1, c.nodes);
    CProgram p;
    ASSERT_EQ(Load(p, b.Build()), 0) << c.name;
    EXPECT_EQ(p.FindActualCommand(1, At(2027, 1, c.day, c.hour, c.minute)), c.value) << c.name;
  }
}

TEST(FindActualCommandTest, ProgramsOutsideTheTableOrEmptyGiveOff) {
  CProgram p;
  ASSERT_EQ(Load(p, OfficeHours().Build()), 0);
  // Program numbers count from 1, so 0 and -1 have no entry; 2, 99 and 100 have no list in this
  // file, and all of them give 128.
  for (int program : {0, 2, 99, 100, -1}) EXPECT_EQ(p.FindActualCommand(program, At(2027, 1, 18, 12)), 128) << program;
}

// Date-dependent program choice.
TEST(FindActualProgramTest, ChoosesByDate) {
  struct Case {
    const char* name;
    std::vector<DateNode> nodes;
    int year, month, day;
    int program;
  };
  // On 15 March the latest matching date is 1 October of the year before, which gives program 3.
  const std::vector<DateNode> seasons = {{kEvery, 4, 1, 2}, {kEvery, 10, 1, 3}};  // summer 2, winter 3
  const std::vector<DateNode> monthly = {{kEvery, kEvery, 1, 4}, {kEvery, kEvery, 15, 5}};
  // The case names read year bytes as 27 for 2027, 99 for 1999 and 193 for 2093. When a node with
  // program 0 matches today, the latest earlier date is taken instead, unless that node comes
  // first in the list, in which case the result is 0.
  const Case cases[] = {
      {"every year, before April", seasons, 2027, 3, 15, 3},
      {"every year, on April 1", seasons, 2027, 4, 1, 2},
      {"every year, in summer", seasons, 2027, 7, 15, 2},
      {"every year, on October 1", seasons, 2027, 10, 1, 3},
      {"every year, in December", seasons, 2027, 12, 31, 3},
      {"every month, 1st", monthly, 2027, 5, 1, 4},
      {"every month, 14th", monthly, 2027, 5, 14, 4},
      {"every month, 15th", monthly, 2027, 5, 15, 5},
      {"every month, 31st", monthly, 2027, 5, 31, 5},
      {"every month, January 10th", monthly, 2027, 1, 10, 4},
      {"every month, January 1st", monthly, 2027, 1, 1, 4},
      {"fixed dates", {{27, 3, 1, 6}, {28, 1, 1, 7}}, 2027, 6, 1, 6},
      {"fixed dates, later", {{27, 3, 1, 6}, {28, 1, 1, 7}}, 2028, 6, 1, 7},
      {"fixed dates, before all", {{27, 3, 1, 6}, {28, 1, 1, 7}}, 2026, 6, 1, 0},
      {"year 1999", {{99, 1, 1, 8}}, 2027, 6, 1, 8},
      {"year 2093 lies ahead", {{193, 1, 1, 8}}, 2027, 6, 1, 0},
      {"today ends the walk", {{kEvery, kEvery, kEvery, 9}, {kEvery, 6, 1, 2}}, 2027, 6, 1, 9},
      {"today's program 0: latest before", {{kEvery, 5, 1, 2}, {kEvery, 3, 1, 3}, {kEvery, 6, 1, 0}}, 2027, 6, 1, 2},
      {"today's program 0 first: none", {{kEvery, 6, 1, 0}, {kEvery, 5, 1, 2}}, 2027, 6, 1, 0},
      {"latest before, first on ties", {{kEvery, 5, 1, 2}, {kEvery, 5, 1, 3}}, 2027, 6, 1, 2},
      {"month 13 never", {{kEvery, 13, 1, 2}}, 2027, 6, 1, 0},
  };
  for (const Case& c : cases) {
    ProgBuilder b;
    // Channel 5 in the builder is index 4 for FindActualProgram.
    b.Dates(5, c.nodes);
    CProgram p;
    ASSERT_EQ(Load(p, b.Build()), 0) << c.name;
    EXPECT_EQ(p.FindActualProgram(4, At(c.year, c.month, c.day)), c.program) << c.name;
  }
}

// A garbled file: a cycle of next indices or a node outside the pool ends
// the walk instead of looping or reading past the pool.
TEST(FindActualProgramTest, GarbledListsEndTheWalk) {
  // Nodes 0 and 8 point at each other and node 16 points at itself; the walk still ends, giving 2
  // from the 1 May node and 129 from the 12:00 command.
  CProgram cycle;
  ASSERT_EQ(Load(cycle, ProgBuilder()
                            .RawNode(0, 8, {kEvery, 5, 1, 2})
                            .RawNode(8, 0, {kEvery, 3, 1, 3})
                            .RawEntry(PROG_REC_CHANNELS, 1, 0)
                            .RawNode(16, 16, {12, 0, kAllWeek, 129})
                            .RawEntry(PROG_REC_PROGRAMS, 1, 16)
                            .Build()),
            0);
  EXPECT_EQ(cycle.FindActualProgram(0, At(2027, 6, 1)), 2);
  EXPECT_EQ(cycle.FindActualCommand(1, At(2027, 1, 18, 13)), 129);
  CProgram outside;
  // The node at 10232 fills the pool up to byte 10240, and its next index 10236 leaves too little
  // room for another node. Channel 2 points at 10233, in the middle of that node, and program 1
  // points far past the pool.
  ASSERT_EQ(Load(outside, ProgBuilder()
                              .RawNode(10232, 10236, {kEvery, 5, 1, 2})
                              .RawEntry(PROG_REC_CHANNELS, 1, 10232)
                              .RawEntry(PROG_REC_CHANNELS, 2, 10233)
                              .RawEntry(PROG_REC_PROGRAMS, 1, 0xFFFE)
                              .Build()),
            0);
  // The node at 10232 is still read and gives 2; the walk then stops at 10236 instead of reading
  // beyond the pool.
  EXPECT_EQ(outside.FindActualProgram(0, At(2027, 6, 1)), 2);
  EXPECT_EQ(outside.FindActualProgram(1, At(2027, 6, 1)), 0);
  EXPECT_EQ(outside.FindActualCommand(1, At(2027, 1, 18, 13)), 128);
}

}  // namespace
}  // namespace switchtest
