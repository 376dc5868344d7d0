// The entry datagram byte for byte and the request check.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "daemon/outputs/tz_datagram.h"

namespace {

// A yearly rule whose name is copied without a terminating zero; the zeroed entry supplies the
// rest. The name does not appear anywhere in the expected datagram bytes.
tstSeasonEntry CentralEurope() {
  tstSeasonEntry e{};
  e.byType = SEASON_TYPE_YEARLY;
  e.byStartMonth = 3;
  e.cStartWeek = -1;
  e.byStartWeekday = 0;
  e.lStart = 120;
  e.lShift = 60;
  e.byEndMonth = 10;
  e.cEndWeek = -1;
  e.byEndWeekday = 7;
  e.lEnd = 180;
  e.lStdOffset = 60;
  std::memcpy(e.szName, "Central Europe", 14);
  return e;
}

// The output starts filled with 0xAA, so any byte the builder skips stands out. Multi-byte fields
// go out high byte first: lTime 0x2F1A3B4C lands at bytes 24 to 27 as 2F 1A 3B 4C. A week of -1
// becomes 0xFF. The address arrays are copied raw, so the group bytes appear at 14 to 17 in memory
// order.
TEST(TZEntryDatagram, EveryByteOfAYearlyRule) {
  tstTZDatagramFields f{};
  const uint8_t group[4] = {239, 1, 2, 3};
  const uint8_t server[4] = {198, 18, 7, 2};
  std::memcpy(&f.lGroupAddr, group, 4);
  std::memcpy(&f.lServerAddr, server, 4);
  f.lTime = 0x2F1A3B4C;
  f.wVersion = 0x0123;
  f.bySlot = 7;
  f.stEntry = CentralEurope();
  uint8_t out[TZ_DATAGRAM_LEN];
  std::memset(out, 0xAA, sizeof out);
  BuildTZEntryDatagram(f, out);
  const uint8_t expected[TZ_DATAGRAM_LEN] = {
      'K', 'A', 'R', 'U', 0, 2, 0, 0, 0, 40, 0, 3,  // 0..11
      0, 0, 239, 1, 2, 3, 0, 0,                     // 12..19: group
      198, 18, 7, 2,                                // 20..23: server on eth0
      0x2F, 0x1A, 0x3B, 0x4C, 0, 0,                 // 24..29: cycle start
      0x01, 0x23, 0, 7,                             // 30..33: version, slot
      2, 3, 0xFF, 0, 0, 120,                        // 34..39: type, start rule and time
      60, 10, 0xFF, 7, 0, 180,                      // 40..45: shift, end rule and time
      0, 60};                                       // 46..47: standard offset
  EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof out), std::vector<uint8_t>(expected, expected + sizeof expected));
}

// Only the low 16 bits of start and end travel, high byte first: 0x12345678 gives 56 78, and
// 0x9ABCDEF0 gives DE F0. The shift keeps one byte, so -30 gives 0xE2, and the standard offset
// keeps two, so -300 gives FE D4. Decoding restores -30 and -300 as signed values and returns
// false for a buffer one byte short.
TEST(TZEntryDatagram, WideFieldsAreCutToTheirLowBytes) {
  tstTZDatagramFields f{};
  f.stEntry.byType = SEASON_TYPE_FIXED_DATES;
  f.stEntry.lStart = 0x12345678;  // an instant: only its low 16 bits travel
  f.stEntry.lEnd = 0x9ABCDEF0;
  f.stEntry.lShift = -30;
  f.stEntry.lStdOffset = -300;
  uint8_t out[TZ_DATAGRAM_LEN];
  BuildTZEntryDatagram(f, out);
  EXPECT_EQ(out[38], 0x56);
  EXPECT_EQ(out[39], 0x78);
  EXPECT_EQ(out[40], 0xE2);
  EXPECT_EQ(out[44], 0xDE);
  EXPECT_EQ(out[45], 0xF0);
  EXPECT_EQ(out[46], 0xFE);
  EXPECT_EQ(out[47], 0xD4);

  tstTZEntryView view{};
  ASSERT_TRUE(DecodeTZEntryDatagram(out, sizeof out, &view));
  EXPECT_EQ(view.cShift, -30);
  EXPECT_EQ(view.nStdOffset, -300);
  EXPECT_EQ(view.wStartTime, 0x5678);
  EXPECT_FALSE(DecodeTZEntryDatagram(out, sizeof out - 1, &view));
}

// A request of exactly the minimum length, built for the given slot.
std::vector<uint8_t> Request(uint16_t slot) {
  std::vector<uint8_t> r(TZ_REQUEST_MIN_LEN);
  BuildTZRequest(slot, r.data());
  return r;
}

struct RequestCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int slot;
};

// Replaces one byte of a copy. at() throws if pos lies past the end.
std::vector<uint8_t> With(std::vector<uint8_t> r, size_t pos, uint8_t value) {
  r.at(pos) = value;
  return r;
}

// Pads a copy with 0xEE bytes or cuts it to size.
std::vector<uint8_t> Resized(std::vector<uint8_t> r, size_t size) {
  r.resize(size, 0xEE);
  return r;
}

// Valid slots are 1 to 15. The slot is read as 16 bits, so 257 is refused rather than read as 1.
// Byte 4 must have its low bits clear, while its high four bits are free. Byte 5 must be 2, byte
// 10 must be 0, and byte 11 must not be 3. A request cut to 25 bytes is refused, while one padded
// to 1024 bytes is accepted.
TEST(TZRequestCheck, Table) {
  const RequestCase cases[] = {
      {"slot 1", Request(1), 1},
      {"slot 15", Request(15), 15},
      {"slot 0", Request(0), -1},
      {"slot 16", Request(16), -1},
      {"slot 255", Request(255), -1},
      {"slot 256+1 (high byte counts)", Request(257), -1},
      {"high bits of byte 4 free", With(Request(3), 4, 0xF0), 3},
      {"low bits of byte 4 set", With(Request(3), 4, 0x01), -1},
      {"byte 5 not 2", With(Request(3), 5, 3), -1},
      {"byte 10 not 0", With(Request(3), 10, 1), -1},
      {"byte 11 = 3 (an entry)", With(Request(3), 11, 3), -1},
      {"wrong magic", With(Request(3), 0, 'k'), -1},
      {"other bytes free", With(With(Request(3), 6, 0x55), 20, 0x77), 3},
      {"25 bytes", Resized(Request(3), 25), -1},
      {"empty", {}, -1},
      {"long request", Resized(Request(9), 1024), 9},
  };
  for (const auto& c : cases) {
    // A copy of exactly the given length, so a read past it is seen by the sanitizers.
    std::vector<uint8_t> exact(c.bytes);
    // An empty vector passes nullptr with length 0, which must give -1 without reading anything.
    EXPECT_EQ(CheckTZRequest(exact.empty() ? nullptr : exact.data(), exact.size()), c.slot) << c.what;
  }
  // A valid request with its length given as 0 is refused, so the length is checked and not just
  // the bytes.
  EXPECT_EQ(CheckTZRequest(Request(3).data(), 0), -1);
}

}  // namespace
