// The server's state machine in a world whose clock moves only when the
// server sleeps: cycles, intervals, the neutral cycle, mode 5, interface
// failures and the answers of request mode.
#include <gtest/gtest.h>

#include "daemon/outputs/tests/tzsrv/tz_fake_env.h"

namespace {

class TZServerMachine : public ::testing::Test {
 protected:
  // Steps the server until the fake clock reaches `until_ms` (a bound on the
  // number of steps catches a server that stops sleeping).
  void RunUntil(int64_t until_ms) {
    for (int steps = 0; env_.lNowMs < until_ms; ++steps) {
      ASSERT_LT(steps, 1000000) << "the server does not wait";
      TZServerStep(state_, env_);
    }
  }
  // Steps until the server has opened its socket; the time of the opening.
  int64_t RunToOpen() {
    for (int steps = 0; steps < 100 && state_.nState != TZ_STATE_WAIT_CYCLE && state_.nState != TZ_STATE_ANSWER;
         ++steps) {
      TZServerStep(state_, env_);
    }
    return env_.lNowMs;
  }
  std::vector<tstSentDatagram> SentOn(int interface_index) const {
    std::vector<tstSentDatagram> sent;
    for (const auto& d : env_.aSent) {
      if (d.nInterface == interface_index) sent.push_back(d);
    }
    return sent;
  }

  CFakeTZEnv env_;
  tstTZServerState state_;
};

TEST_F(TZServerMachine, NeutralCycleFirstThenTheConfiguredSlotsAtTheirIntervals) {
  env_.stConfig.abyEntry[0] = 10;
  env_.stConfig.abyEntry[2] = 20;
  env_.stConfig.byTOEntry = 2;
  env_.stConfig.lTOTable = 30;
  const int64_t t0 = RunToOpen();
  ASSERT_TRUE(env_.bMulticastOpen);
  RunUntil(t0 + 57000 + 500);

  const auto eth0 = SentOn(0);
  const auto eth1 = SentOn(1);
  ASSERT_EQ(eth0.size(), 15u + 2u + 1u);
  ASSERT_EQ(eth1.size(), eth0.size());
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(eth0[i].lMs, t0 + 1000 + 1000 * i);
    EXPECT_EQ(SlotOf(eth0[i]), i + 1);
    EXPECT_EQ(SeasonOf(eth0[i]), 0);
    EXPECT_EQ(VersionOf(eth0[i]), 0);
    EXPECT_EQ(eth1[i].abyData, eth0[i].abyData);
  }
  // 10 s after the last neutral datagram: slots 1 and 3, one entry interval apart.
  EXPECT_EQ(eth0[15].lMs, t0 + 25000);
  EXPECT_EQ(SlotOf(eth0[15]), 1);
  EXPECT_EQ(SeasonOf(eth0[15]), 10);
  EXPECT_EQ(VersionOf(eth0[15]), 0x0707);
  EXPECT_EQ(eth0[16].lMs, t0 + 27000);
  EXPECT_EQ(SlotOf(eth0[16]), 3);
  EXPECT_EQ(SeasonOf(eth0[16]), 20);
  // Both datagrams of a cycle carry its start time; the next cycle after the cycle interval.
  EXPECT_TRUE(std::equal(eth0[15].abyData.begin() + 24, eth0[15].abyData.begin() + 28, eth0[16].abyData.begin() + 24));
  EXPECT_EQ(eth0[17].lMs, t0 + 57000);
  EXPECT_EQ(env_.nNeutral, 0);
  EXPECT_EQ(env_.lChanged, 0u);
}

TEST_F(TZServerMachine, CycleStartTimeIsCountedFrom1993) {
  env_.stConfig.abyEntry[0] = 1;
  const int64_t t0 = RunToOpen();
  RunUntil(t0 + 1500);
  ASSERT_FALSE(env_.aSent.empty());
  const auto& d = env_.aSent.front().abyData;
  const uint32_t start = (uint32_t{d[24]} << 24) | (uint32_t{d[25]} << 16) | (uint32_t{d[26]} << 8) | d[27];
  EXPECT_EQ(start, static_cast<uint32_t>(env_.lUtc + t0 / 1000 - 725846400));
}

TEST_F(TZServerMachine, SeasonsThatCannotBeReadAreSkippedWithoutTakingTime) {
  env_.stConfig.abyEntry[0] = 42;  // GetSeasonEntry fails
  env_.stConfig.abyEntry[1] = 5;
  env_.stConfig.abyEntry[14] = 6;
  env_.stConfig.byTOEntry = 3;
  const int64_t t0 = RunToOpen();
  RunUntil(t0 + 25000 + 3500);
  const auto eth0 = SentOn(0);
  ASSERT_EQ(eth0.size(), 17u);
  EXPECT_EQ(SlotOf(eth0[15]), 2);
  EXPECT_EQ(eth0[15].lMs, t0 + 25000);
  EXPECT_EQ(SlotOf(eth0[16]), 15);
  EXPECT_EQ(eth0[16].lMs, t0 + 28000);
}

// Intervals of 0 s: the server still pauses between datagrams and cycles
// (RunUntil fails on a server that stops sleeping).
TEST_F(TZServerMachine, ZeroIntervalsStillPause) {
  env_.stConfig.byTOEntry = 0;
  env_.stConfig.lTOTable = 0;
  const int64_t t0 = RunToOpen();
  RunUntil(t0 + 30000);
  EXPECT_EQ(env_.aSent.size(), 30u);  // the neutral cycle on both interfaces, then empty cycles
  env_.stConfig.abyEntry[4] = 9;
  env_.lChanged |= CFG_CHANGED_TZSERVER;
  RunUntil(env_.lNowMs + 60000);
  EXPECT_GT(SentOn(0).size(), 15u + 15u + 100u);  // two neutral cycles, then slot 5 again and again
  // Nothing to send at all.
  env_.stConfig.abyEntry[4] = 255;
  env_.lChanged |= CFG_CHANGED_TZSERVER;
  RunUntil(env_.lNowMs + 60000);
}

TEST_F(TZServerMachine, OperatorRequestSendsOneNeutralCycleThenReloadsTheConfiguration) {
  env_.stConfig.byMode = TZ_MODE_REQUEST;
  env_.nNeutral = 1;
  const int64_t t0 = RunToOpen();
  ASSERT_TRUE(env_.bMulticastOpen);
  EXPECT_EQ(state_.byMode, TZ_MODE_NEUTRAL);
  RunUntil(t0 + 40000);
  ASSERT_EQ(SentOn(0).size(), 15u);
  EXPECT_EQ(env_.nNeutral, 0);
  // The cycle's end asked for the configuration again: request mode now.
  EXPECT_FALSE(env_.bMulticastOpen);
  EXPECT_TRUE(env_.bRequestOpen);
  EXPECT_EQ(state_.byMode, TZ_MODE_REQUEST);
  EXPECT_EQ(env_.lChanged, CFG_CHANGED_NTP);
}

TEST_F(TZServerMachine, AnInterfaceThatCannotBeSelectedClosesAndOpensAgain) {
  env_.nFailSelect = 1;
  const int64_t t0 = RunToOpen();
  RunUntil(t0 + 3500);
  // eth0 got the first datagram, eth1 failed: closed, a second later opened again.
  EXPECT_EQ(env_.nOpens, 2);
  ASSERT_GE(SentOn(0).size(), 1u);
  EXPECT_EQ(SentOn(0)[0].lMs, t0 + 1000);
  EXPECT_EQ(SentOn(0)[1].lMs, t0 + 3000);
}

TEST_F(TZServerMachine, WaitsForTheConfigurationAndIdlesInOtherModes) {
  env_.bConfigLoaded = false;
  RunUntil(5000 + env_.lNowMs);
  EXPECT_EQ(state_.nState, TZ_STATE_START);
  env_.bConfigLoaded = true;
  env_.stConfig.byMode = 0;
  RunUntil(5000 + env_.lNowMs);
  EXPECT_EQ(state_.nState, TZ_STATE_SETUP);
  EXPECT_FALSE(env_.bMulticastOpen);
  EXPECT_FALSE(env_.bRequestOpen);
  // A change to a multicast mode takes effect; the NTP settings are told.
  env_.stConfig.byMode = 3;
  env_.lChanged |= CFG_CHANGED_TZSERVER;
  RunUntil(1000 + env_.lNowMs);
  EXPECT_TRUE(env_.bMulticastOpen);
  EXPECT_EQ(env_.lChanged, CFG_CHANGED_NTP);
}

class TZServerRequests : public TZServerMachine {
 protected:
  void SetUp() override {
    env_.stConfig.byMode = TZ_MODE_REQUEST;
    env_.stConfig.abyEntry[0] = 10;
    env_.stConfig.abyEntry[1] = 42;  // GetSeasonEntry fails
    env_.stConfig.abyEntry[4] = 30;
    RunToOpen();
    ASSERT_TRUE(env_.bRequestOpen);
  }
  void Queue(int slot, uint32_t requester = 0x0100007F) { env_.aRequests.push_back({slot, requester}); }
};

TEST_F(TZServerRequests, AnswersValidSlotsWithTheAnswerVersion) {
  Queue(1);
  Queue(2);   // season fails
  Queue(3);   // slot unused
  Queue(-1);  // not a request
  Queue(5, 0);
  RunUntil(env_.lNowMs + 1000);
  ASSERT_EQ(env_.aSent.size(), 2u);
  EXPECT_EQ(SlotOf(env_.aSent[0]), 1);
  EXPECT_EQ(SeasonOf(env_.aSent[0]), 10);
  EXPECT_EQ(VersionOf(env_.aSent[0]), 1);
  EXPECT_EQ(env_.aSent[0].abyData[14], 127);
  EXPECT_EQ(env_.aSent[0].abyData[17], 1);
  EXPECT_EQ(SlotOf(env_.aSent[1]), 5);
  EXPECT_EQ(env_.aSent[1].abyData[14], 0);
}

TEST_F(TZServerRequests, EveryConfigurationChangeIncrementsTheAnswerVersion) {
  for (int change = 0; change < 3; ++change) {
    env_.lChanged |= CFG_CHANGED_TZSERVER;
    RunUntil(env_.lNowMs + 1500);
    ASSERT_TRUE(env_.bRequestOpen);
  }
  Queue(1);
  RunUntil(env_.lNowMs + 200);
  ASSERT_EQ(env_.aSent.size(), 1u);
  EXPECT_EQ(VersionOf(env_.aSent[0]), 4);
  state_.wAnswerVersion = 0xFFFF;
  env_.lChanged |= CFG_CHANGED_TZSERVER;
  RunUntil(env_.lNowMs + 1500);
  EXPECT_EQ(state_.wAnswerVersion, 0);
}

TEST_F(TZServerRequests, OnePerPollWaits10MsBetweenAnswersDrainingAnswersTheQueueAtOnce) {
  state_.nRequestsPerPoll = 1;
  for (int i = 0; i < 3; ++i) Queue(1);
  const int64_t t = env_.lNowMs;
  RunUntil(t + 500);
  ASSERT_EQ(env_.aSent.size(), 3u);
  EXPECT_EQ(env_.aSent[1].lMs - env_.aSent[0].lMs, 10);
  EXPECT_EQ(env_.aSent[2].lMs - env_.aSent[1].lMs, 10);

  // The server as it starts: everything queued in one poll.
  env_.aSent.clear();
  state_.nRequestsPerPoll = tstTZServerState{}.nRequestsPerPoll;
  for (int i = 0; i < 300; ++i) Queue(i % 2 == 0 ? 1 : -1);
  RunUntil(env_.lNowMs + 200);
  ASSERT_EQ(env_.aSent.size(), 150u);
  EXPECT_EQ(env_.aSent.back().lMs, env_.aSent.front().lMs);
}

TEST_F(TZServerRequests, ASocketThatCannotBeOpenedIsLoggedAndTriedAgain) {
  env_.bOpenFails = true;
  env_.lChanged |= CFG_CHANGED_TZSERVER;
  RunUntil(env_.lNowMs + 3500);
  EXPECT_FALSE(env_.bRequestOpen);
  ASSERT_GE(env_.aLog.size(), 2u);
  EXPECT_EQ(env_.aLog[0], "P_TZServer: No socket!");
  env_.bOpenFails = false;
  RunUntil(env_.lNowMs + 1500);
  EXPECT_TRUE(env_.bRequestOpen);
}

}  // namespace
