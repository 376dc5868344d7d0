// The KRL messages and their coding into the 99 bit cells of a telegram.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "daemon/outputs/krl_message.h"
#include "daemon/outputs/krl_tele.h"
#include "src/orb_util/season_types.h"

namespace {

using Message = std::array<uint8_t, KRL_MESSAGE_SIZE>;

// Runs a builder on a zeroed message, so any byte the builder leaves alone reads 0.
Message Of(void (*build)(uint8_t*)) {
  Message m{};
  build(m.data());
  return m;
}

// Builds a line configuration with only the two clock functions set and everything else zero.
tstLineConfig Clocks(uint8_t function, uint8_t secondFunction) {
  tstLineConfig config{};
  config.byKRLClockFunction = function;
  config.byKRLClockSecFunction = secondFunction;
  return config;
}

// 14:35:27 on Tuesday 7 July 2026.
tm Tuesday1435() {
  // tm counts years from 1900 and months from 0: 126 is 2026, 6 is July, and weekday 2 is Tuesday.
  tm t{};
  t.tm_year = 126;
  t.tm_mon = 6;
  t.tm_mday = 7;
  t.tm_wday = 2;
  t.tm_hour = 14;
  t.tm_min = 35;
  t.tm_sec = 27;
  return t;
}

// Cell p of a telegram.
int Cell(const uint8_t* telegram, int p) { return telegram[p / 8] >> (p % 8) & 1; }

// Check bit n of a byte from the table of parity sets (bit 4 down to 0),
// independent of the coder.
int Parity(uint8_t d, std::initializer_list<int> bits) {
  // XOR of the listed bits of d; the check bit is 1 when an odd number of them are set.
  int p = 0;
  for (int b : bits) p ^= d >> b & 1;
  return p;
}
// Gives five check bits, bit 0 inverted, so byte 0 gives check 0x01.
uint8_t ExpectedCheck(uint8_t d) {
  return static_cast<uint8_t>(Parity(d, {0, 1, 3, 4}) << 4 | Parity(d, {0, 2, 3, 5, 7}) << 3 |
                              Parity(d, {1, 2, 3, 6, 7}) << 2 | Parity(d, {4, 5, 6, 7}) << 1 |
                              (1 ^ Parity(d, {0, 1, 2, 4, 5, 6})));
}

// Decodes a telegram: preamble, 13 groups each closed by a 0, the message
// bytes and the check bits; fails the test on a malformed telegram.
Message Decode(const uint8_t* telegram) {
  // Cells run from bit 0 of byte 0 upward, and the first byte 0x7F is the seven preamble ones
  // followed by the 0 of cell 7.
  for (int p = 0; p < 7; ++p) EXPECT_EQ(Cell(telegram, p), 1) << "preamble cell " << p;
  EXPECT_EQ(Cell(telegram, 7), 0);
  Message m{};
  uint8_t check[KRL_MESSAGE_SIZE] = {};
  for (int g = 0; g < 13; ++g) {
    // Group g spans cells 8 + 7g to 8 + 7g + 6. For example, group 0 carries bit 7 of bytes 0 to 5
    // in cells 8 to 13 and its closing 0 in cell 14. Groups 8 to 12 carry check bits 4 to 0 in the
    // same way.
    const int first = 8 + 7 * g;
    EXPECT_EQ(Cell(telegram, first + 6), 0) << "group " << g << " is not closed by 0";
    for (int i = 0; i < 6; ++i) {
      const int cell = Cell(telegram, first + i);
      if (g < 8) {
        m[i] = static_cast<uint8_t>(m[i] | cell << (7 - g));
      } else {
        check[i] = static_cast<uint8_t>(check[i] | cell << (12 - g));
      }
    }
  }
  // The last group ends at cell 98, so cells 99 to 103 of the 13 bytes are padding.
  for (int p = 99; p < 104; ++p) EXPECT_EQ(Cell(telegram, p), 0) << "cell " << p;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(check[i], ExpectedCheck(m[i])) << "check bits of byte " << i;
  return m;
}

TEST(KRLMessageTest, TimeMessageOfTheSummerAfternoon) {
  Message m{};
  PrepKRLTimeBuf(Tuesday1435(), 40, Clocks(0, 0), SEASON_STATUS_SUMMER, m.data());
  // 0x99 is 0x90 plus summer 0x08 plus year bits 6-4 (26 gives 1). 0xA7 holds year bits 3-0 and
  // month 7, and 0x3A is day 7 << 3 | weekday 2. 14:35 is f = 155 minutes past noon: the noon bit
  // plus f's top seven bits gives 0x93. f's low three bits then take the top of 0x6D, followed by
  // the upper five bits of second 27. 0xA8 holds the last bit of the second and 40 hundredths.
  EXPECT_EQ(m, (Message{0x99, 0xA7, 0x3A, 0x93, 0x6D, 0xA8}));
}

TEST(KRLMessageTest, TimeMessageFieldsByClockFunctionSeasonAndHalfOfTheDay) {
  struct Case {
    uint8_t function;
    int flags;
    int hour, minute, second, hundredths;
    Message expected;
  };
  const Case cases[] = {
      // clock function 1 and winter time: 0xA0 plus the year's bits 6-4
      {1, 0, 14, 35, 27, 40, {0xA1, 0xA7, 0x3A, 0x93, 0x6D, 0xA8}},
      // any other function: 0x80
      {7, SEASON_STATUS_SUMMER, 14, 35, 27, 40, {0x89, 0xA7, 0x3A, 0x93, 0x6D, 0xA8}},
      // the announcement alone is no summer time
      {0, SEASON_STATUS_ANNOUNCE, 14, 35, 27, 40, {0x91, 0xA7, 0x3A, 0x93, 0x6D, 0xA8}},
      // before noon: f = 10 * 60 + 5 = 605, no noon bit; second 0, 99 hundredths
      {0, 0, 10, 5, 0, 99, {0x91, 0xA7, 0x3A, 0x4B, 0xA0, 0x63}},
      // noon itself: f = 0 with the noon bit; second 59
      {0, 0, 12, 0, 59, 0, {0x91, 0xA7, 0x3A, 0x80, 0x1D, 0x80}},
      // 23:59: f = 719
      {0, 0, 23, 59, 1, 0, {0x91, 0xA7, 0x3A, 0xD9, 0xE0, 0x80}},
  };
  // Only the time of day changes, so bytes 1 and 2 stay 0xA7 and 0x3A in every case.
  for (const Case& c : cases) {
    tm t = Tuesday1435();
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    Message m{};
    PrepKRLTimeBuf(t, c.hundredths, Clocks(c.function, 0), c.flags, m.data());
    EXPECT_EQ(m, c.expected) << c.hour << ":" << c.minute << ":" << c.second << " function " << int(c.function);
  }
}

TEST(KRLMessageTest, YearBitsAcrossTheNibble) {
  tm t = Tuesday1435();
  t.tm_year = 100 + 99;  // 2099: y = 99 = 0b1100011
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_wday = 4;
  Message m{};
  PrepKRLTimeBuf(t, 0, Clocks(0, 0), 0, m.data());
  // 99 = 0b1100011, and bits 6-4 give 6.
  EXPECT_EQ(m[0], 0x90 | 0x6);
  // The high nibble holds year bits 3-0 (0011), and the low nibble holds month 12, from tm_mon 11.
  EXPECT_EQ(m[1], 0x3C);
  EXPECT_EQ(m[2], 31 << 3 | 4);
}

TEST(KRLMessageTest, FixedMessages) {
  EXPECT_EQ(Of(PrepKRLNoTimeBuf), (Message{0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF}));
  struct Case {
    uint8_t function, second;
    uint8_t b2, b3;
  };
  // Function 0 becomes 1, 1 becomes 2, and 2 and 9 become 0. Second function 1 becomes 3 and 3
  // becomes 5, 2 and 4 stay as they are, and 0 and 5 become 0.
  const Case cases[] = {{0, 1, 1, 3}, {1, 2, 2, 2}, {2, 3, 0, 5}, {0, 4, 1, 4}, {0, 0, 1, 0}, {9, 5, 0, 0}};
  for (const Case& c : cases) {
    Message m{};
    PrepClockConfigCmdBuf(Clocks(c.function, c.second), m.data());
    EXPECT_EQ(m, (Message{0x00, 0x06, c.b2, c.b3, 0x00, 0xFF})) << int(c.function) << " " << int(c.second);
  }
}

TEST(KRLMessageTest, ChannelStateHalvesWithInvertedBytes) {
  const uint8_t set[CHANNEL_SET_LEN] = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40};
  const Message expected[] = {
      {0x00, 0x03, 0x01, 0xFD, 0x03, 0xFB},  // k = 6
      {0x01, 0x03, 0x10, 0xDF, 0x30, 0xBF},  // k = 5
      {0x04, 0x03, 0x01, 0xFD, 0x03, 0xFB},  // k = 4
      {0x05, 0x03, 0x10, 0xDF, 0x30, 0xBF},  // k = 3
      {0x08, 0x03, 0x01, 0xFD, 0x03, 0xFB},  // k = 2
      {0x09, 0x03, 0x10, 0xDF, 0x30, 0xBF},  // k = 1
  };
  // Even k sends set bytes 0 to 3 and odd k sends bytes 4 to 7, with the second and fourth bytes
  // inverted, as in ~0x02 = 0xFD. Bit 0 of byte 0 marks the second half, and bits 3-2 hold (6 - k)
  // / 2.
  for (int k = 6; k >= 1; --k) {
    Message m{};
    PrepChannelState(k, set, m.data());
    EXPECT_EQ(m, expected[6 - k]) << "k = " << k;
  }
}

TEST(KRLMessageTest, SwitchCommandsTwoAtATimeAndHighChannelsPlus32) {
  tSwitchCMDFifo fifo;
  InitSwitchCMDFifo(&fifo);
  Message m{};
  EXPECT_FALSE(PrepSwitchCmdState(&fifo, m.data()));
  FillSwitchCMD(&fifo, 5, SWITCH_CMD_ON);
  FillSwitchCMD(&fifo, 33, SWITCH_CMD_OFF);
  FillSwitchCMD(&fifo, 32, SWITCH_CMD_ON);
  ASSERT_TRUE(PrepSwitchCmdState(&fifo, m.data()));
  // Two commands fit in a message. Channel 33 is sent as 65 (33 + 32), and in these cases ON is
  // 192 and OFF is 128. The third command goes alone, with zeros after it.
  EXPECT_EQ(m, (Message{0x00, 0x04, 5, 192, 65, 128}));
  ASSERT_TRUE(PrepSwitchCmdState(&fifo, m.data()));
  EXPECT_EQ(m, (Message{0x00, 0x04, 32, 192, 0, 0}));
  EXPECT_FALSE(CheckSwitchCMD(&fifo));
}

TEST(KRLMessageTest, SignalTableSentTwiceInTableOrder) {
  tstSignalEntry table[SIGNAL_TABLE_LEN];
  const uint8_t channels[] = {3, 40, 7};
  for (int i = 0; i < 3; ++i) {
    table[i].byChannel.store(channels[i]);
    table[i].bySeconds.store(static_cast<uint8_t>(10 + i));
  }
  uint8_t counter = 6;
  std::vector<Message> sent;
  std::vector<int> counters;
  Message m{};
  // Counter 6 starts two passes over the three entries, two entries per message. Channel 40 is
  // sent as 72, and byte 0 again holds (6 - k) / 2 in bits 3-2.
  while (PrepSignalTele(&counter, 3, table, m.data())) {
    sent.push_back(m);
    counters.push_back(counter);
  }
  const std::vector<Message> expected = {
      {0x00, 0x04, 3, 10, 72, 11},  // k = 6: entries 0 and 1
      {0x04, 0x04, 7, 12, 0, 0},    // k = 4: entry 2, the pass ends
      {0x04, 0x04, 3, 10, 72, 11},  // k = 3: second pass
      {0x08, 0x04, 7, 12, 0, 0},    // k = 1
  };
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(counters, (std::vector<int>{4, 3, 1, 0}));
  uint8_t none = 0;
  // A counter of 0 sends nothing, and an empty table sends nothing and leaves the counter as it
  // was.
  EXPECT_FALSE(PrepSignalTele(&none, 3, table, m.data()));
  uint8_t some = 2;
  EXPECT_FALSE(PrepSignalTele(&some, 0, table, m.data()));
  EXPECT_EQ(some, 2);
}

TEST(KRLMessageTest, WorldTimePacking) {
  // own offset +1 h (Z0 = -4), entries +2 h, -5 h, unused, without offset, +5:30
  const int8_t quarters[6] = {-4, 8, -20, 0, KRL_NO_OFFSET, 22};
  Message m{};
  PackWorldTime(KRL_WORLD_TIME_TELEGRAMS, quarters, m.data());
  // Unpack the six 7-bit values from bit 1 of byte 0 on.
  uint64_t packed = static_cast<uint64_t>(m[0] & 0x3);
  for (int i = 1; i < 6; ++i) packed = packed << 8 | m[i];
  // Seven-bit two's complement: -4 is 0x7C, 8 is 0x08, -20 is 0x6C, 22 is 0x16.
  const int expected[6] = {0x7C, 0x08, 0x6C, 0x00, 0x40, 0x16};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<int>(packed >> (7 * (5 - i)) & 0x7f), expected[i]) << "Z" << i;
  EXPECT_EQ(m[0] & 0xFC, 0xC4);
  // Each counter step lower adds 16 to the upper six bits of byte 0, so counter 1 gives 0xC4 + 48
  // = 0xF4.
  for (int counter = 3; counter >= 1; --counter) {
    PackWorldTime(counter, quarters, m.data());
    EXPECT_EQ(m[0] & 0xFC, 0xC4 + 16 * (4 - counter)) << counter;
  }
}

TEST(KRLTeleTest, NoTimeTelegram) {
  uint8_t telegram[KRL_TELE_SIZE];
  const Message m = Of(PrepKRLNoTimeBuf);
  PrepKRLTele(m.data(), telegram);
  const uint8_t expected[KRL_TELE_SIZE] = {0x7F, 0x28, 0x14, 0x0A, 0x85, 0x42, 0xA1,
                                           0x54, 0x02, 0x15, 0x0A, 0xD0, 0x03};
  EXPECT_EQ(std::vector<uint8_t>(telegram, telegram + KRL_TELE_SIZE),
            std::vector<uint8_t>(expected, expected + KRL_TELE_SIZE));
}

TEST(KRLTeleTest, EveryByteValueDecodesWithItsCheckBits) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(KRLCheckBits(static_cast<uint8_t>(v)), ExpectedCheck(static_cast<uint8_t>(v))) << v;
    // The other five bytes vary with v in different ways (inverted, times 7, constant, xor 0x5A),
    // so each position meets many values within one pass.
    const Message m{static_cast<uint8_t>(v), static_cast<uint8_t>(~v), static_cast<uint8_t>(v * 7), 0, 0xFF,
                    static_cast<uint8_t>(v ^ 0x5A)};
    uint8_t telegram[KRL_TELE_SIZE];
    PrepKRLTele(m.data(), telegram);
    EXPECT_EQ(Decode(telegram), m) << v;
  }
}

TEST(KRLTeleTest, TimeMessageRoundTrip) {
  Message m{};
  PrepKRLTimeBuf(Tuesday1435(), 40, Clocks(0, 0), SEASON_STATUS_SUMMER, m.data());
  uint8_t telegram[KRL_TELE_SIZE];
  PrepKRLTele(m.data(), telegram);
  EXPECT_EQ(Decode(telegram), m);
}

}  // namespace
