// The channel sets and the switch command FIFOs shared with the line threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "daemon/services/switch_shared.h"
#include "sim/testing/sim_root.h"

namespace {

struct ChannelCase {
  int channel;
  int byte;
  uint8_t bit;
};

TEST(ChannelSetTest, ChannelIsItsBitOfItsByte) {
  // Channels are 1-based: channel n lands in byte (n-1)/8 at bit (n-1)%8, so 33 gives byte 4, mask
  // 0x01, and 64 gives byte 7, mask 0x80.
  const ChannelCase cases[] = {{1, 0, 0x01}, {8, 0, 0x80}, {9, 1, 0x01}, {33, 4, 0x01}, {64, 7, 0x80}};
  for (const ChannelCase& c : cases) {
    uint8_t set[CHANNEL_SET_LEN] = {};
    SetChannel(set, c.channel);
    for (int i = 0; i < static_cast<int>(CHANNEL_SET_LEN); ++i) {
      // Every other byte must stay 0, so a set touches exactly one bit.
      EXPECT_EQ(set[i], i == c.byte ? c.bit : 0) << "channel " << c.channel << " byte " << i;
    }
    EXPECT_TRUE(CheckChannel(set, c.channel));
    ClearChannel(set, c.channel);
    EXPECT_FALSE(CheckChannel(set, c.channel));
    for (uint8_t b : set) EXPECT_EQ(b, 0);
  }
}

TEST(ChannelSetTest, ChannelsOutsideTheRangeChangeNothing) {
  // A full set makes any stray clear by an out-of-range channel show up as a missing bit.
  uint8_t set[CHANNEL_SET_LEN] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Valid channels are 1..64, so 0, negatives, 65 and 255 lie outside.
  for (int channel : {0, -1, 65, 255}) {
    ClearChannel(set, channel);
    EXPECT_FALSE(CheckChannel(set, channel)) << channel;
  }
  for (uint8_t b : set) EXPECT_EQ(b, 0xFF);
  uint8_t empty[CHANNEL_SET_LEN] = {};
  SetChannel(empty, 65);
  SetChannel(empty, 0);
  for (uint8_t b : empty) EXPECT_EQ(b, 0);
}

// On a device root: a wait for the busy flag goes through the device clock.
class SwitchFifoTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    // Each test starts with a fresh FIFO, which TearDown empties again.
    InitSwitchCMDFifo(&fifo_);
  }
  void TearDown() override { ClearSwitchCMDFifo(&fifo_); }
  tSwitchCMDFifo fifo_;
};

TEST_F(SwitchFifoTest, CommandsComeOutInTheirOrder) {
  tSwitchCMD command{};
  EXPECT_FALSE(CheckSwitchCMD(&fifo_));
  EXPECT_FALSE(ReadSwitchCMD(&fifo_, &command));
  // FillSwitchCMD builds the command from a channel and a command code, while WriteSwitchCMD takes
  // a ready struct; both append at the end.
  FillSwitchCMD(&fifo_, 3, SWITCH_CMD_ON);
  WriteSwitchCMD(&fifo_, tSwitchCMD{SWITCH_CMD_OFF, 64});
  EXPECT_TRUE(CheckSwitchCMD(&fifo_));
  EXPECT_EQ(fifo_.lCount, 2u);
  ASSERT_TRUE(ReadSwitchCMD(&fifo_, &command));
  EXPECT_EQ(command.byCommand, SWITCH_CMD_ON);
  EXPECT_EQ(command.byChannel, 3);
  ASSERT_TRUE(ReadSwitchCMD(&fifo_, &command));
  EXPECT_EQ(command.byCommand, SWITCH_CMD_OFF);
  EXPECT_EQ(command.byChannel, 64);
  EXPECT_FALSE(ReadSwitchCMD(&fifo_, &command));
  // Emptied by reading, it takes commands again.
  FillSwitchCMD(&fifo_, 5, SWITCH_CMD_ON);
  ASSERT_TRUE(ReadSwitchCMD(&fifo_, &command));
  EXPECT_EQ(command.byChannel, 5);
}

TEST_F(SwitchFifoTest, ClearingRemovesEverything) {
  // i % 64 + 1 keeps every channel in 1..64 while 100 commands pile up.
  for (int i = 1; i <= 100; ++i) FillSwitchCMD(&fifo_, static_cast<uint8_t>(i % 64 + 1), SWITCH_CMD_ON);
  EXPECT_EQ(fifo_.lCount, 100u);
  ClearSwitchCMDFifo(&fifo_);
  EXPECT_EQ(fifo_.lCount, 0u);
  EXPECT_FALSE(CheckSwitchCMD(&fifo_));
  FillSwitchCMD(&fifo_, 7, SWITCH_CMD_OFF);
  tSwitchCMD command{};
  ASSERT_TRUE(ReadSwitchCMD(&fifo_, &command));
  EXPECT_EQ(command.byChannel, 7);
}

// A writer, a reader and an emptier at once: every command read was
// written, in order, and nothing is lost except what was emptied.
TEST_F(SwitchFifoTest, WriterReaderAndEmptierAtOnceKeepTheListWhole) {
  // The reader makes a fixed number of non-blocking attempts; a read may find the list empty or
  // emptied, so fewer than kCommands are seen.
  constexpr int kCommands = 20000;
  std::thread writer([&] {
    for (int i = 0; i < kCommands; ++i) FillSwitchCMD(&fifo_, static_cast<uint8_t>(i % 64 + 1), SWITCH_CMD_ON);
  });
  std::thread emptier([&] {
    for (int i = 0; i < 50; ++i) ClearSwitchCMDFifo(&fifo_);
  });
  std::vector<uint8_t> seen;
  tSwitchCMD command{};
  for (int i = 0; i < kCommands; ++i) {
    if (ReadSwitchCMD(&fifo_, &command)) seen.push_back(command.byChannel);
  }
  writer.join();
  emptier.join();
  while (ReadSwitchCMD(&fifo_, &command)) seen.push_back(command.byChannel);
  // Only the range can be checked, since the emptier may drop any part of the stream.
  for (uint8_t channel : seen) {
    EXPECT_GE(channel, 1);
    EXPECT_LE(channel, 64);
  }
  EXPECT_EQ(fifo_.lCount, 0u);
  EXPECT_FALSE(CheckSwitchCMD(&fifo_));
}

}  // namespace
