// The DCF outputs end to end: the daemon orb7710 runs on a fresh simulated
// device synchronised to its DCF77 receiver in a world ten times as fast,
// programs the simulated FPGA's outputs second by second, and `orbsim dcf`
// decodes what the FPGA sent as a DCF77 receiver would: the main output in
// Central European time across the change to summer time and across a leap
// second, the optical link in UTC. Time channel 1 sends a minute pulse 20 ms
// early, or 1000 Hz.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "daemon/core/tests/orbsim_run.h"
#include "daemon/core/tests/receiver_device.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/install_programs.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

// The outputs are written in the first 70 ms of each second: at ten times
// the speed 7 ms of the host's time, which a loaded host misses now and
// then (the FPGA then sends no pulse in the next second). The world runs ten
// times as fast until the device has its time, then at the pace of the
// host's clock (the whole 70 ms) over the minutes about the event.
constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kEventSpeed = 1 * sim::kSpeedUnit;
// The slow span begins this long before the event (the minute before the
// event's minute is coded from its second 58 on) and ends this long after
// it (the minute after the event has ended, a leap second included).
constexpr int64_t kSlowBeforeS = 130;
constexpr int64_t kSlowAfterS = 70;
// The receiver's first telegram sets the time two to three minutes after the
// start, on a loaded host up to five; the outputs code from the minute after,
// and a receiver reads a minute only after a minute mark. Nine minutes leave
// room before the minutes about the event.
constexpr int64_t kLeadS = 9 * 60;
constexpr uint32_t kTimeSet = 0x100;
constexpr int64_t kSummerFrom = 1806195600;  // 2027-03-28 01:00:00 UTC
constexpr int64_t kLeapDate = 1814400000;    // 2027-07-01 00:00:00 UTC, a second inserted before
constexpr const char* kCentralEurope = "30";  // the season table's entry

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
  return lines;
}

// What a receiver decodes from the minute that ends at the minute mark E
// (UTC seconds): E shown with `offset_s`, the season and warning bits given.
struct Expected {
  int64_t offset_s;
  bool summer;
  bool announce;
  bool leap_warning;
  bool leap_minute;
};

std::string DecodedLine(int64_t mark_utc_s, const Expected& e) {
  const time_t shown = static_cast<time_t>(mark_utc_s + e.offset_s);
  tm fields{};
  gmtime_r(&shown, &fields);
  char text[128];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d %s weekday %d A1=%d A2=%d parity ok%s",
                fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                e.summer ? "CEST" : "CET", fields.tm_wday == 0 ? 7 : fields.tm_wday, e.announce ? 1 : 0,
                e.leap_warning ? 1 : 0, e.leap_minute ? " leap second" : "");
  return text;
}

// "2027-03-28T00:59:00Z", as the decoder names the first second of a minute.
std::string UtcLabel(int64_t utc_s) {
  const time_t t = static_cast<time_t>(utc_s);
  tm fields{};
  gmtime_r(&t, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

class DcfE2ETest : public ReceiverDeviceTest {
 protected:
  // The main output on with the Central European time-zone entry.
  void MainOutputInCentralEurope() {
    SetKey("DCF_OUT", "DCF_Outmode", "1");
    SetKey("DCF_OUT", "DCF_OutSeason", kCentralEurope);
  }
  // Waits until slow_from_s (UTC), then lets the world run at the event's
  // speed.
  void SlowDownAt(int64_t slow_from_s) {
    ASSERT_TRUE(WaitForUtc(slow_from_s)) << DeviceFile("/var/log/orb.log");
    sim::WorldState world(sim::WorldPath(Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kEventSpeed));
  }
  // Lets the world run at the event's speed over the event, until the minute
  // after it has been sent.
  void RunSlowlyAcross(int64_t event_s) {
    ASSERT_NO_FATAL_FAILURE(SlowDownAt(event_s - kSlowBeforeS));
    const int limit = static_cast<int>((kSlowBeforeS + kSlowAfterS) * sim::kSpeedUnit / kEventSpeed) + kWaitLimitSeconds;
    ASSERT_TRUE(WaitForUtc(event_s + kSlowAfterS, limit)) << DeviceFile("/var/log/orb.log");
  }
  // Every minute an output's decoding reads is one of `expected` (one line per
  // minute mark from `first_mark` on, a minute apart). A minute may be
  // unreadable only for want of pulses: on a loaded host the daemon can miss
  // the 70 ms after a mark in which it writes the next pulse (the FPGA then
  // sends none). Of the minutes that end at the marks `around` (the minutes
  // about an event) each is read or unreadable that way, and at most one is
  // unreadable.
  void ExpectMinutes(const char* output, int64_t first_mark, const std::vector<std::string>& expected,
                     const std::vector<int64_t>& around) {
    const std::string shown = RunOrbsim(std::string("dcf ") + output);
    const std::string context = std::string(output) + ":\n" + shown;
    std::vector<bool> read(expected.size(), false);
    std::string unreadable;
    for (const std::string& line : Lines(shown)) {
      if (line.compare(0, 12, "minute from ") == 0) {
        EXPECT_TRUE(line.find("no pulse in second") != std::string::npos || line.find(": minute of ") != std::string::npos)
            << line << "\n" << context;
        unreadable += line + "\n";
        continue;
      }
      size_t i = 0;
      while (i < expected.size() && expected[i] != line) ++i;
      EXPECT_LT(i, expected.size()) << "unexpected minute " << line << "\n" << context;
      if (i < expected.size()) read[i] = true;
    }
    int missing = 0;
    for (int64_t mark : around) {
      const size_t i = static_cast<size_t>((mark - first_mark) / 60);
      ASSERT_LT(i, expected.size());
      if (read[i]) continue;
      ++missing;
      EXPECT_NE(unreadable.find("minute from " + UtcLabel(mark - 60) + ": no pulse"), std::string::npos)
          << "not read: " << expected[i] << "\n" << context << DeviceFile("/var/log/orb.log")
          << RunOrbsim(std::string("pulses ") + output);
    }
    EXPECT_LE(missing, 1) << context << RunOrbsim(std::string("pulses ") + output);
  }
};

// 2027-03-28: summer time from 01:00 UTC. Announced (A1) in the hour before,
// the summer bits and the local hour change with the minute that ends at
// 01:00 UTC (03:00 CEST). The optical link codes UTC with the main output's
// season bits. Time channel 1: a minute pulse with the correction -20 ms,
// sent at 980 ms of second 59.
TEST_F(DcfE2ETest, MainOutputAcrossTheChangeToSummerTime) {
  MainOutputInCentralEurope();
  SetKey("DCF1_OUT", "DCF_Outmode", "2");
  SetKey("DCF1_OUT", "DCF_OutPulseType", "1");
  SetKey("DCF1_OUT", "DCF_OutCorrection", "-20");
  StartWorldBefore(kSummerFrom - kLeadS, kWorldSpeed);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_NO_FATAL_FAILURE(RunSlowlyAcross(kSummerFrom));

  const int64_t first_mark = kSummerFrom - kLeadS;
  std::vector<std::string> main_lines;
  std::vector<std::string> optical_lines;
  for (int64_t mark = first_mark; mark <= kSummerFrom + 3 * 60; mark += 60) {
    const bool summer = mark >= kSummerFrom;
    const bool announce = mark > kSummerFrom - 3600 && mark <= kSummerFrom;
    main_lines.push_back(DecodedLine(mark, {summer ? 7200 : 3600, summer, announce, false, false}));
    optical_lines.push_back(DecodedLine(mark, {0, summer, announce, false, false}));
  }
  ExpectMinutes("main", first_mark, main_lines, {kSummerFrom - 60, kSummerFrom, kSummerFrom + 60});
  ExpectMinutes("optical", first_mark, optical_lines, {kSummerFrom - 60, kSummerFrom, kSummerFrom + 60});

  // Time channel 1: the pulses (100 ms, the default) at 980 ms of second 59.
  const std::string tc1 = RunOrbsim("pulses tc1");
  int pulses = 0;
  for (const std::string& line : Lines(tc1)) {
    long long second = 0;
    unsigned length = 0;
    unsigned position = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld %u %u", &second, &length, &position), 3) << line;
    if (length == 0) continue;
    ++pulses;
    EXPECT_EQ(second % 60, 59) << line;
    EXPECT_EQ(length, 100u) << line;
    EXPECT_EQ(position, 980u) << line;
  }
  EXPECT_GE(pulses, 3) << tc1;
}

// A leap second inserted at the end of 2027-06-30, announced by the receiver
// (leap mode 2): the minute that ends at 00:00 UTC (02:00 CEST) has 61
// seconds, a short pulse in second 59 and none in second 60, and the minutes
// of the hour before announce it (A2). Time channel 1 in frequency mode at
// 1000 Hz: divider 20000.
//
// The pulse of second 0 after the leap second is written in the leap second,
// which the device clock shows as second 59 once more after P_Time's step
// back: within the 70 ms of a tick only if the step comes that soon after the
// mark. A step later than that leaves second 0 without a pulse, and the
// receiver cannot read the leap minute's end (seen at three times the speed
// on a loaded host).
TEST_F(DcfE2ETest, MainOutputAcrossALeapSecond) {
  MainOutputInCentralEurope();
  SetKey("DCF1_OUT", "DCF_Outmode", "3");
  SetKey("DCF1_OUT", "DCF_Outfrequency", "1000");
  SetKey("TIMESOURCE", "LeapMode", "2");
  sim::WorldState world(sim::WorldPath(Root()));
  ASSERT_TRUE(sim::ScheduleWorldLeap(world, kLeapDate, +1));
  StartWorldBefore(kLeapDate - kLeadS, kWorldSpeed);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  ASSERT_NO_FATAL_FAILURE(RunSlowlyAcross(kLeapDate));
  EXPECT_TRUE(LogHolds("P_Time: we insert leap second 1")) << DeviceFile("/var/log/orb.log");

  const int64_t first_mark = kLeapDate - kLeadS;
  std::vector<std::string> main_lines;
  std::vector<std::string> optical_lines;
  for (int64_t mark = first_mark; mark <= kLeapDate + 3 * 60; mark += 60) {
    const bool warning = mark > kLeapDate - 3600 && mark <= kLeapDate;
    const bool leap_minute = mark == kLeapDate;
    main_lines.push_back(DecodedLine(mark, {7200, true, false, warning, leap_minute}));
    optical_lines.push_back(DecodedLine(mark, {0, true, false, warning, leap_minute}));
  }
  ExpectMinutes("main", first_mark, main_lines, {kLeapDate - 60, kLeapDate, kLeapDate + 60});
  ExpectMinutes("optical", first_mark, optical_lines, {kLeapDate - 60, kLeapDate, kLeapDate + 60});

  const std::string tc1 = RunOrbsim("pulses tc1 --last 1");
  EXPECT_NE(tc1.find(" freq 20000\n"), std::string::npos) << tc1;
}

}  // namespace
}  // namespace e2e
