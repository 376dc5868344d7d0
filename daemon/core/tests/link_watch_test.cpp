// Link supervision of eth0 and eth1 on the simulated PHYs: sampling every 21
// passes, the first sample of a pulled cable logs nothing, a link coming up
// logs "ok", switches the LED off and renews IPv6, a lost link logs "nok"
// once and blinks the LED (on for 9 passes of each period).
#include "daemon/core/link_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/tests/control_fixture.h"
#include "shared_data/data_offsets.h"
#include "sim/root/file_util.h"
#include "sim/board/gpio.h"
#include "sim/board/phy.h"
#include "src/orb_util/network_phy.h"

namespace {

struct Port {
  int index;
  int led;
  int32_t ofs_link;
  std::atomic<int>* state;
  const char* name;
};
const Port kPorts[] = {{0, 69, OFS_NWINFO0_LINK, &nLink0State, "eth0"},
                       {1, 70, OFS_NWINFO1_LINK, &nLink1State, "eth1"}};

class LinkWatchTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ctltest::ControlTest::SetUp();
    CreateArea();
  }
  int Led(const Port& port) { return sim::GetGpio(board(), port.led); }
  std::string Ipv6Switch(const Port& port) {
    return Text(std::string("/proc/sys/net/ipv6/conf/") + port.name + "/disable_ipv6");
  }
  uint8_t Published(const Port& port) {
    uint8_t value = 0;
    poConfigData->GetConfigByte(port.ofs_link, &value);
    return value;
  }
  // Passes until the next sample has been taken (the counter is back at 0).
  int PassesToSample(const Port& port, tstLinkWatch& watch) {
    int passes = 0;
    do {
      WatchLink(port.index, watch);
      ++passes;
    } while (watch.nCounter != 0 && passes < 100);
    return passes;
  }
};

TEST_F(LinkWatchTest, PulledCableFirstSampleIsSilentThenLedBlinks) {
  for (const Port& port : kPorts) {
    ASSERT_EQ(sim::SetPhyCable(board(), port.index, false), 0);
    tstLinkWatch watch;
    EXPECT_EQ(PassesToSample(port, watch), 22) << port.name;  // 21 counting passes, then the sample
    EXPECT_FALSE(watch.bUp);
    EXPECT_EQ(port.state->load() & NW_STATE_LINK_UP, 0);
    EXPECT_EQ(Published(port), static_cast<uint8_t>(port.state->load() & 0xff));
    EXPECT_EQ(ctltest::CountOf(Log(), std::string("Link ") + port.name), 0);

    // LED on for the 9 passes after the sample, then off until the next one.
    std::string pattern;
    for (int pass = 0; pass < 21; ++pass) {
      WatchLink(port.index, watch);
      pattern += Led(port) == 1 ? '1' : '0';
    }
    EXPECT_EQ(pattern, "111111111000000000000") << port.name;
    WatchLink(port.index, watch);  // the next sample switches it on again
    EXPECT_EQ(Led(port), 1);
  }
}

TEST_F(LinkWatchTest, LinkUpLogsOkRenewsIpv6AndLossLogsNokOnce) {
  for (const Port& port : kPorts) {
    tstLinkWatch watch;
    PassesToSample(port, watch);  // cable plugged in on a fresh board
    EXPECT_TRUE(watch.bUp);
    EXPECT_NE(port.state->load() & NW_STATE_LINK_UP, 0);
    const std::string ok = std::string("INFO:  P_Control: Link ") + port.name + " ok";
    const std::string nok = std::string("ERROR: P_Control: Link ") + port.name + " nok";
    EXPECT_EQ(ctltest::CountOf(Log(), ok), 1);
    EXPECT_EQ(Led(port), 0);
    // Written whole from offset 0 each time, as the kernel takes a switch:
    // what stays is the last value, IPv6 on.
    EXPECT_EQ(Ipv6Switch(port), "0\n");

    PassesToSample(port, watch);  // still up: nothing new
    EXPECT_EQ(ctltest::CountOf(Log(), ok), 1);

    ASSERT_EQ(sim::SetPhyCable(board(), port.index, false), 0);
    PassesToSample(port, watch);
    PassesToSample(port, watch);
    EXPECT_EQ(ctltest::CountOf(Log(), nok), 1);
    EXPECT_FALSE(watch.bUp);

    // IPv6 switched off meanwhile (and a longer text in the file): the
    // restored link switches it on again.
    WriteFile(std::string("/proc/sys/net/ipv6/conf/") + port.name + "/disable_ipv6", "1\n\n\n");
    ASSERT_EQ(sim::SetPhyCable(board(), port.index, true), 0);
    PassesToSample(port, watch);
    EXPECT_EQ(ctltest::CountOf(Log(), ok), 2);
    EXPECT_EQ(Ipv6Switch(port), "0\n");
  }
}

TEST_F(LinkWatchTest, UnreadablePhyChangesOnlyTheStoredWord) {
  const Port& port = kPorts[0];
  tstLinkWatch watch;
  watch.bUp = true;
  watch.nCounter = 21;
  TakeLinkSample(port.index, watch, -1);
  EXPECT_EQ(port.state->load(), -1);
  EXPECT_EQ(Published(port), 0xff);
  EXPECT_EQ(watch.nCounter, 0);
  EXPECT_TRUE(watch.bUp);
  EXPECT_EQ(ctltest::CountOf(Log(), "P_Control: Link"), 0);
}

TEST_F(LinkWatchTest, MissingIpv6SwitchIsReportedOnStderr) {
  ASSERT_TRUE(sim::RemoveTree(HostPath("/proc/sys")));
  tstLinkWatch watch;
  testing::internal::CaptureStderr();
  TakeLinkSample(0, watch, NW_STATE_LINK_UP);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open path for writing\n");
  EXPECT_TRUE(watch.bUp);
}

}  // namespace
