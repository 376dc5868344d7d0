// How a KRL clock reads the cells of a telegram and what it makes of the
// message: checked against the tests' own coder and the published examples.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/lines/krl_cells.h"
#include "sim/lines/krl_message.h"
#include "sim/tests/lines/krl_test_coder.h"

namespace sim {
namespace {

// Copies the cell array into a raw buffer of kKrlCellBytes so ReadKrlCells can fill `message`; the
// returned fault is kNone when the cells read back cleanly.
KrlCellFault Read(const KrlCellArray& cells, uint8_t (&message)[kKrlMessageSize]) {
  uint8_t raw[kKrlCellBytes];
  std::memcpy(raw, cells.data(), kKrlCellBytes);
  return ReadKrlCells(raw, message);
}

// Copies the message bytes into a plain array of kKrlMessageSize and returns what
// InterpretKrlMessage makes of them.
KrlMessage Interpret(const KrlBytes& bytes) {
  uint8_t m[kKrlMessageSize];
  std::memcpy(m, bytes.data(), kKrlMessageSize);
  return InterpretKrlMessage(m);
}

TEST(KrlCellsTest, NoTimeExampleReadsBackAndTheDriverCompletesTheLastCells) {
  const KrlCellArray example = {0x7F, 0x28, 0x14, 0x0A, 0x85, 0x42, 0xA1, 0x54, 0x02, 0x15, 0x0A, 0xD0, 0x03};
  // Pins the coder to the example, so a change to TestKrlCells shows up here before it shows up in
  // the other tests.
  EXPECT_EQ(TestKrlCells({0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF}), example);  // the coder itself
  uint8_t message[kKrlMessageSize];
  ASSERT_EQ(Read(example, message), KrlCellFault::kNone);
  const uint8_t no_time[kKrlMessageSize] = {0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF};
  EXPECT_EQ(std::memcmp(message, no_time, kKrlMessageSize), 0);

  // Only cells 0-95 reach the driver: cells 96-97 are worked out again.
  uint8_t written[kKrlWrittenBytes];
  // Only the first kKrlWrittenBytes are copied, so CompleteKrlCells has to derive byte 12 itself
  // rather than pass it through.
  std::memcpy(written, example.data(), kKrlWrittenBytes);
  uint8_t cells[kKrlCellBytes];
  CompleteKrlCells(written, cells);
  EXPECT_EQ(cells[12], 0x03);
  // A second, coder-made telegram shows that byte 12 is worked out from the cells and is not one
  // fixed value.
  const KrlCellArray time = TestKrlCells({0x99, 0xA7, 0x3A, 0x93, 0x6D, 0xA8});
  std::memcpy(written, time.data(), kKrlWrittenBytes);
  CompleteKrlCells(written, cells);
  EXPECT_EQ(cells[12], time[12]);
}

TEST(KrlCellsTest, FaultyCellsAreTold) {
  const KrlBytes message = {0x99, 0xA7, 0x3A, 0x93, 0x6D, 0xA8};
  struct Case {
    const char* what;
    int cell;  // flipped
    KrlCellFault fault;
  } cases[] = {
      {"start byte", 3, KrlCellFault::kStart},
      {"group end", 8 + 6, KrlCellFault::kGroupEnd},
      {"data bit 7 of byte 2", 8 + 2, KrlCellFault::kCheck},
      {"data bit 0 of byte 5", 8 + 7 * 7 + 5, KrlCellFault::kCheck},
      {"check bit 4 of byte 0", 8 + 8 * 7, KrlCellFault::kCheck},
      {"check bit 0 of byte 5", 8 + 12 * 7 + 5, KrlCellFault::kCheck},
  };
  for (const Case& c : cases) {
    KrlCellArray cells = TestKrlCells(message);
    // A cell index picks byte c.cell / 8 and bit c.cell % 8; for "check bit 0 of byte 5", cell 8 +
    // 12 * 7 + 5 = 97 is bit 1 of byte 12.
    cells[c.cell / 8] = static_cast<uint8_t>(cells[c.cell / 8] ^ (1 << (c.cell % 8)));
    uint8_t out[kKrlMessageSize];
    EXPECT_EQ(Read(cells, out), c.fault) << c.what;
  }
}

TEST(KrlMessageTest, TimeMessageExample) {
  // 14:35:27.40 local summer time on Tuesday 7 July 2026, function 0.
  const KrlMessage msg = Interpret({0x99, 0xA7, 0x3A, 0x93, 0x6D, 0xA8});
  ASSERT_EQ(msg.kind, KrlKind::kTime);
  EXPECT_EQ(msg.time.year, 2026);
  EXPECT_EQ(msg.time.month, 7);
  EXPECT_EQ(msg.time.day, 7);
  EXPECT_EQ(msg.time.weekday, 2);
  EXPECT_EQ(msg.time.hour, 14);
  EXPECT_EQ(msg.time.minute, 35);
  EXPECT_EQ(msg.time.second, 27);
  EXPECT_EQ(msg.time.hundredths, 40);
  EXPECT_TRUE(msg.time.summer);
  EXPECT_EQ(msg.time.function, 1);
  // The result is whole seconds times 1e9 plus the hundredths, so 40 hundredths add 400000000 ns.
  EXPECT_EQ(KrlTimeNs(msg.time), int64_t{1783434927} * 1000000000 + 400000000);
  // Before noon, in winter.
  const KrlMessage morning = Interpret(TestTimeMessage(2027, 1, 31, 0, 9, 5, 58, 99, false));
  ASSERT_EQ(morning.kind, KrlKind::kTime);
  EXPECT_EQ(morning.time.hour, 9);
  EXPECT_EQ(morning.time.minute, 5);
  EXPECT_EQ(morning.time.second, 58);
  EXPECT_EQ(morning.time.day, 31);
  EXPECT_FALSE(morning.time.summer);
}

TEST(KrlMessageTest, KindsAndFields) {
  struct Case {
    KrlBytes bytes;
    KrlKind kind;
  } cases[] = {
      {{0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF}, KrlKind::kNoTime},
      {{0x00, 0x06, 0x01, 0x03, 0x00, 0xFF}, KrlKind::kConfig},
      {{0x00, 0x04, 0x52, 192, 0x03, 128}, KrlKind::kSwitch},
      {{0x00, 0x04, 0x05, 10, 0x00, 0x00}, KrlKind::kSignal},  // first of a signal table
      {{0x04, 0x04, 0x05, 10, 0x00, 0x00}, KrlKind::kSignal},
      {{0x08, 0x04, 0x05, 10, 0x00, 0x00}, KrlKind::kSignal},
      {{0x09, 0x03, 0x00, 0xFF, 0x00, 0xFF}, KrlKind::kChannelState},
      {{0xD4, 0x00, 0x00, 0x00, 0x00, 0x00}, KrlKind::kWorldTime},
      {{0x00, 0x09, 0x00, 0x00, 0x00, 0x00}, KrlKind::kUnknown},
  };
  // Each case checks only the kind; KrlKindName labels a failing case.
  for (const Case& c : cases) EXPECT_EQ(Interpret(c.bytes).kind, c.kind) << KrlKindName(c.kind);

  const std::array<uint8_t, 8> set = {0x04, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x81};
  // The half is expected to be k % 2, so odd k compare against the last four bytes of `set`; for
  // example, k = 5 gives half 1 and checks set[4..7].
  for (int k = 6; k >= 1; --k) {
    const KrlMessage msg = Interpret(TestChannelStateMessage(k, set));
    ASSERT_EQ(msg.kind, KrlKind::kChannelState) << k;
    EXPECT_EQ(msg.channel_half, k % 2) << k;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(msg.channel_bytes[i], set[msg.channel_half * 4 + i]) << k << " " << i;
  }
  // KrlChannel undoes TestSentChannel for two channel numbers, and 0 reads as 0.
  EXPECT_EQ(KrlChannel(TestSentChannel(50)), 50);
  EXPECT_EQ(KrlChannel(TestSentChannel(32)), 32);
  EXPECT_EQ(KrlChannel(0), 0);
}

TEST(KrlMessageTest, WorldTimeZonesUnpackSevenBitsEach) {
  // Z0 = -8 (0b1111000), Z1 = 4, Z2 = 0, Z3 = 64 (no offset, reads -64), Z4 = -1, Z5 = 63; group 2.
  const int zones[6] = {-8, 4, 0, 64, -1, 63};
  uint64_t bits = 0;
  // Packs the six zones as 7-bit two's-complement fields, the first one highest, into 42 bits;
  // bits 40-41 go into the low bits of m[0] above 0xC4 + 16 * group, and the other 40 bits fill
  // m[1..5], high byte first.
  for (int z : zones) bits = bits << 7 | static_cast<uint64_t>(z & 0x7F);
  KrlBytes m{};
  m[0] = static_cast<uint8_t>(0xC4 + 16 * 2 + ((bits >> 40) & 0x3));
  for (int i = 1; i < 6; ++i) m[i] = static_cast<uint8_t>(bits >> (8 * (5 - i)));
  const KrlMessage msg = Interpret(m);
  ASSERT_EQ(msg.kind, KrlKind::kWorldTime);
  EXPECT_EQ(msg.world_group, 2);
  // 64 packs as 0b1000000, which as a signed 7-bit field reads back as -64.
  const int expected[6] = {-8, 4, 0, -64, -1, 63};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(msg.zones[i], expected[i]) << i;
}

}  // namespace
}  // namespace sim
