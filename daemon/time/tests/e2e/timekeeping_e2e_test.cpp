// The device keeps time end to end: the daemon orb7710 runs on a fresh
// simulated device whose world runs ten times as fast, takes its time from
// the simulated DCF77 receiver through P_Time and P_Clock, loses and regains
// the synchronisation with the receiver, and passes a leap second. What the
// daemon publishes is read back with `orbsim time`.
//
// The world is placed half a second before a minute and the receiver
// switched on then, so its first complete telegram comes a minute later.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/tests/receiver_device.h"
#include "daemon/core/tests/orbsim_run.h"
#include "shared_data/data_offsets.h"
#include "sim/board/gpio.h"
#include "sim/clock/sim_clock.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = sim::kNsPerSec;
constexpr int64_t kMs = 1000000;
constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr int kSynchLED = 116;
constexpr int kAlarmNotSynchronised = 16;
constexpr uint32_t kTimeSet = 0x100;
constexpr uint32_t kSynchronised = 0x200;
// 2027-07-01 00:00:00 UTC: a leap second is inserted before it.
constexpr int64_t kLeapDate = 1814400000;
// The DCF77 receiver's marks come 5 ms late (a receiver's own delay, which
// the factory configuration does not take off) with 1 ms RMS of jitter
// (at most 6 ms): the device keeps within these of the world's UTC.
constexpr int64_t kReceiverDelay = sim::kDcf77DelayNs;
// Under a sanitizer the daemon runs several times slower and the host's
// scheduling delays, multiplied by the world's speed, reach tens of
// milliseconds of world time: there the check only catches gross faults
// (a lost or doubled second, a wrong step).
#if ORB_INSTRUMENTED_BUILD
constexpr int64_t kReceiverJitterLimit = 100 * kMs;
#else
constexpr int64_t kReceiverJitterLimit = 6 * sim::kDcf77JitterNs;
#endif

class TimekeepingE2ETest : public ReceiverDeviceTest {
 protected:
  // No reception from now on for the span.
  void ReceiverOutage(int64_t span_ns) {
    const int64_t now = sim::WorldState(sim::WorldPath(Root())).TrueNow();
    ASSERT_EQ(sim::ChangeReceiver(board(), 2,
                                  [&](sim::ReceiverSettings& r) {
                                    r.outage_from_ns = now;
                                    r.outage_to_ns = now + span_ns;
                                  }),
              0);
  }
  void ScheduleLeap(int64_t utc_s) {
    sim::WorldState world(sim::WorldPath(Root()));
    ASSERT_TRUE(sim::ScheduleWorldLeap(world, utc_s, +1));
  }
  void SetTimeSetting(const std::string& key, const std::string& value) {
    std::string conf = DeviceFile("/etc/orb7710.conf");
    const size_t at = conf.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = conf.find('\n', at + 1);
    conf.replace(at + 1, end - at - 1, key + "=" + value);
    WriteFile("/etc/orb7710.conf", conf);
  }

  sim::ClockReading Clock() { return sim::SimClock(board()).Read(); }
  int64_t DeviceMinusUtc() {
    const sim::ClockReading reading = Clock();
    return reading.device_ns - reading.utc_ns;
  }
  bool WaitForUtc(int64_t utc_s) {
    return WaitUntil([&] { return Clock().utc_ns >= utc_s * kSec; });
  }
  uint8_t AreaByte(int32_t offset) {
    uint8_t value = 0;
    if (Area() != nullptr) Area()->GetConfigByte(offset, &value);
    return value;
  }
  bool AlarmSet(int alarm) {
    uint8_t bits[8] = {};
    if (Area() != nullptr) Area()->GetConfigData(OFS_ALSTATE_ALARMS, bits, sizeof bits);
    return (bits[alarm / 8] & (1u << (alarm % 8))) != 0;
  }
  // The device within the receiver's delay and jitter of the world's UTC.
  void ExpectNearUtc(const char* when) {
    const int64_t offset = DeviceMinusUtc();
    EXPECT_LE(std::llabs(offset + kReceiverDelay), kReceiverJitterLimit)
        << when << ": device - UTC = " << offset << " ns\n"
        << DeviceFile("/var/log/orb.log") << DeviceFile("/ram/trim.log");
  }
};

// 2027-03-10 12:00:00 UTC.
constexpr int64_t kNoon = 1804680000;

TEST_F(TimekeepingE2ETest, TakesItsTimeFromTheDcf77ReceiverAndSynchronises) {
  StartWorldBefore(kNoon + 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  // Stratum 1 once the regulation runs: three samples after the first time.
  ASSERT_TRUE(WaitUntil([&] { return AreaByte(OFS_TINFO_STRATUM) < 16; }))
      << "stratum stays 16\n" << DeviceFile("/var/log/orb.log") << DeviceFile("/ram/trim.log");
  EXPECT_TRUE(LogHolds("... Correct SystemTime at "));
  EXPECT_TRUE(LogHolds("P_Clock: Initial time adjustment!")) << DeviceFile("/var/log/orb.log");
  EXPECT_EQ(AreaByte(OFS_TINFO_STRATUM), 1);
  EXPECT_EQ(AreaByte(OFS_TINFO_SOURCETYPE), 1);
  // The synchronisation follows within the second after the stratum.
  ASSERT_TRUE(WaitForOrbState(kSynchronised));
  EXPECT_EQ(sim::GetGpio(board(), kSynchLED), 1);
  EXPECT_FALSE(AlarmSet(kAlarmNotSynchronised));
  ExpectNearUtc("synchronised");

  // orbsim shows the same from the Shared data area.
  const std::string shown = RunOrbsim("time");
  EXPECT_NE(shown.find("stratum:     1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("source:      1 (DCF77 receiver)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0x0200 synchronised         on\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0x0100 time set             on\n"), std::string::npos) << shown;
  // The world goes on: a minute later the device still keeps time.
  const int64_t later = Clock().utc_ns / kSec + 60;
  ASSERT_TRUE(WaitForUtc(later));
  ExpectNearUtc("a minute later");
}

// Without telegrams the stratum ages ("TOStratum" 1: by one after 240 s)
// up to "MaxStratum" 2: after the synch hold of 60 s the device counts as
// not synchronised (alarm 16, synch LED off) until the receiver is back.
TEST_F(TimekeepingE2ETest, LosesAndRegainsTheSynchronisationWithTheReceiver) {
  SetTimeSetting("tostratum", "1");
  SetTimeSetting("maxstratum", "2");
  StartWorldBefore(kNoon + 60, 2 * kWorldSpeed);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitUntil([&] { return AreaByte(OFS_TINFO_STRATUM) == 1 && (OrbState() & kSynchronised) != 0; }))
      << DeviceFile("/var/log/orb.log");
  EXPECT_EQ(sim::GetGpio(board(), kSynchLED), 1);

  ReceiverOutage(330 * kSec);
  ASSERT_TRUE(WaitUntil([&] { return AlarmSet(kAlarmNotSynchronised); }))
      << "alarm 16 not raised\n" << DeviceFile("/var/log/orb.log") << DeviceFile("/ram/trim.log");
  // The alarm, the LED and the state bit are set one after the other by the
  // same pass of P_Time, and the stratum is published on its own: a loaded
  // host can show the alarm before the others.
  EXPECT_TRUE(WaitUntil([&] { return AreaByte(OFS_TINFO_STRATUM) == 2; })) << int{AreaByte(OFS_TINFO_STRATUM)};
  EXPECT_TRUE(WaitUntil([&] { return sim::GetGpio(board(), kSynchLED) == 0; })) << "synch LED stays on";
  EXPECT_TRUE(WaitUntil([&] { return (OrbState() & kSynchronised) == 0; })) << "still synchronised";

  // The first telegram after the outage brings the stratum back to 1.
  ASSERT_TRUE(WaitUntil([&] { return !AlarmSet(kAlarmNotSynchronised); }))
      << "alarm 16 not cleared\n" << DeviceFile("/var/log/orb.log") << DeviceFile("/ram/trim.log");
  EXPECT_TRUE(WaitUntil([&] { return AreaByte(OFS_TINFO_STRATUM) == 1; })) << int{AreaByte(OFS_TINFO_STRATUM)};
  EXPECT_TRUE(WaitUntil([&] { return sim::GetGpio(board(), kSynchLED) == 1; })) << "synch LED stays off";
  EXPECT_TRUE(WaitForOrbState(kSynchronised));
  EXPECT_TRUE(DeviceFileHolds("/var/log/orberror.log", "Alarm 16 clear:")) << DeviceFile("/var/log/orberror.log");
  ExpectNearUtc("after the outage");
}

// The leap second comes from the receiver's announcement (mode 2) or from
// the date configured (mode 1): the device steps back at exactly 00:00:00
// of 1 July and keeps time afterwards.
struct LeapCase {
  const char* szName;
  const char* szMode;
  const char* szDate;
  const char* szDetected;  // the log line of the detection, or ""
};

class TimekeepingLeapE2ETest : public TimekeepingE2ETest, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(TimekeepingLeapE2ETest, StepsAtTheLeapSecondAndKeepsTime) {
  const LeapCase& c = GetParam();
  SetTimeSetting("leapmode", c.szMode);
  SetTimeSetting("leapdate", c.szDate);
  ScheduleLeap(kLeapDate);
  // Six minutes before: the first time comes a minute or two after the start
  // and steps whole seconds only; the fraction left (up to half a second,
  // after the phase at which the device clock started) the discipline takes
  // out within a few minutes.
  StartWorldBefore(kLeapDate - 6 * 60);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_TRUE(WaitForUtc(kLeapDate - 10));
  ExpectNearUtc("before the leap second");
  if (*c.szDetected != '\0') {
    EXPECT_TRUE(LogHolds(c.szDetected)) << DeviceFile("/var/log/orb.log");
  }
  EXPECT_TRUE(LogHolds("P_Time: Leap warning on"));

  ASSERT_TRUE(WaitForUtc(kLeapDate + 30));
  EXPECT_TRUE(LogHolds("P_Time: we insert leap second 1")) << DeviceFile("/var/log/orb.log");
  // The step was made in the second 00:00:00 the device reached a second
  // early (UTC was in 23:59:60).
  const bool steppedAtMidnight = LogHolds("... Correct SystemTime at 00:00:00 01.07.27!");
#if ORB_INSTRUMENTED_BUILD
  // A build several times slower may reach its first pass of that second
  // only in the next one, and steps there.
  EXPECT_TRUE(steppedAtMidnight || LogHolds("... Correct SystemTime at 00:00:01 01.07.27!"))
#else
  EXPECT_TRUE(steppedAtMidnight)
#endif
      << DeviceFile("/var/log/orb.log");
  ExpectNearUtc("after the leap second");
  EXPECT_TRUE(LogHolds("P_Time: Leap warning off"));
  // Mode 1 returns to off once the second is inserted; mode 2 stays.
  const std::string expectedMode = std::string(c.szMode) == "2" ? "2" : "0";
  EXPECT_TRUE(WaitUntil([&] { return DeviceFileHolds("/etc/orb7710.conf", "\nleapmode=" + expectedMode + "\n"); }))
      << DeviceFile("/etc/orb7710.conf");
}

INSTANTIATE_TEST_SUITE_P(Modes, TimekeepingLeapE2ETest,
                         ::testing::Values(LeapCase{"Automatic", "2", "0", "P_Time: Leap detected on DCF"},
                                           LeapCase{"Configured", "1", "1814400000", ""}),
                         [](const ::testing::TestParamInfo<LeapCase>& info) { return info.param.szName; });

// orbsim time reads what is published, whatever publishes it: an area made
// here with known values.
TEST_F(TimekeepingE2ETest, OrbsimTimeShowsThePublishedValues) {
  CConfigData area;
  ASSERT_TRUE(area.CreateConfigDataBuffer(true));
  area.SetConfigByte(OFS_TINFO_STRATUM, 3);
  area.SetConfigByte(OFS_TINFO_SOURCETYPE, 2);
  area.SetConfigByte(OFS_TINFO_SAMPLETYPE, 1);
  area.SetConfigLong(OFS_TINFO_OFFSET_S, 0);
  area.SetConfigLong(OFS_TINFO_OFFSET_US, -1234);
  area.SetConfigLong(OFS_TINFO_SOFFSET_US, 56);
  area.SetConfigLong(OFS_TINFO_JITTER, -789);
  area.SetConfigByte(OFS_TINFO_SQUALI, 97);
  area.SetConfigLong(OFS_TINFO_CORR_V, 1712);
  area.SetConfigLong(OFS_TINFO_LASTDRIFT, -1234);
  area.SetConfigLong(OFS_ORB_STATE, static_cast<int32_t>(0x1507u));
  const uint8_t alarms[8] = {0, 0, 0x01 | 0x04, 0, 0x02, 0, 0, 0};  // 16, 18, 33
  area.SetConfigData(OFS_ALSTATE_ALARMS, alarms, sizeof alarms);

  const std::string shown = RunOrbsim("time");
  for (const char* line : {"stratum:     3\n", "source:      2 (GPS receiver)\n", "sample:      1 (phase only)\n",
                           "offset:      0 s -1234 us", "correction:  56 us", "jitter:      -789 ns\n",
                           "quality:     97 %\n", "control:     1712 mV\n", "drift:       -123.4000 ppb",
                           "state:       0x00001507\n", "0x0100 time set             on\n",
                           "0x0200 synchronised         off\n", "0x0400 slewing              on\n",
                           "0x1000 leap second warning  on\n", "\n  16 Not synchronised\n  18 RTC time invalid\n"
                           "  33 Slave offset too big\n"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << " missing in\n" << shown;
  }
  area.SetConfigData(OFS_ALSTATE_ALARMS, "\0\0\0\0\0\0\0\0", 8);
  area.SetConfigLong(OFS_TINFO_SOFFSET_US, 0x7fffffff);
  const std::string fresh = RunOrbsim("time");
  EXPECT_NE(fresh.find("alarms set:  none\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("correction:  none yet\n"), std::string::npos) << fresh;
}

TEST_F(TimekeepingE2ETest, OrbsimTimeWithoutADaemonSaysSo) {
  const std::string shown = RunOrbsim("time");
  EXPECT_NE(shown.find("orbsim: no Shared data area under the keys"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("stratum:"), std::string::npos) << shown;
}

}  // namespace
}  // namespace e2e
