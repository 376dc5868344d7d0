// The serial time line end to end: the daemon orb7710 runs on a fresh
// simulated device synchronised to its DCF77 receiver and sends a telegram
// of date and time once a second on line 1 at 9600 baud 7E1, in Central
// European time. The test reads the line's other side as the device at the
// end of the cable would: every telegram carries the device's local time of
// the second in which its first byte arrives. The delays of the first bytes
// against the device clock are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "daemon/core/tests/orbsim_run.h"
#include "daemon/core/tests/receiver_device.h"
#include "platform/clock.h"
#include "sim/root/file_util.h"
#include "sim/serial/serial_state.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kLineSpeed = 1 * sim::kSpeedUnit;
constexpr uint32_t kTimeSet = 0x100;
constexpr int64_t kWinterNoon = 1800014400;  // 2027-01-15 12:00:00 UTC
constexpr int64_t kCetOffset = 3600;
constexpr const char* kCentralEurope = "30";  // the season table's entry
constexpr int kTelegrams = 8;
// bench/serial.sh asks for more telegrams (ORB_SERIAL_TELEGRAMS, at most
// kMaxTelegrams: ten minutes of the line).
constexpr int kMaxTelegrams = 600;

int TelegramCount() {
  const char* text = std::getenv("ORB_SERIAL_TELEGRAMS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n < kTelegrams ? kTelegrams : n > kMaxTelegrams ? kMaxTelegrams : n;
}

// The delay at quantile q (0..1) of sorted values.
int64_t Quantile(const std::vector<int64_t>& sorted, double q) {
  const size_t at = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

// STX, day.month.year hour:minute:second, ETX.
constexpr const char* kCommonFile =
    "@ common telegram\n"
    "!TEL\n"
    "!TS!\"\\x02%d2.%d2.%d4 %d2:%d2:%d2\\x03\"\n"
    "!TV!MTG,MNT,JAR,STD,MIN,SEK\n"
    "!TI!s\n"
    "!EE\n";

int64_t DeviceNs() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_sec) * sim::kNsPerSec + ts.tv_nsec;
}

// The local time a telegram shows as UTC seconds; -1 when it is malformed.
int64_t TelegramUtc(const std::string& body) {
  tm fields{};
  if (std::sscanf(body.c_str(), "%2d.%2d.%4d %2d:%2d:%2d", &fields.tm_mday, &fields.tm_mon, &fields.tm_year,
                  &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6) {
    return -1;
  }
  fields.tm_mon -= 1;
  fields.tm_year -= 1900;
  return static_cast<int64_t>(timegm(&fields)) - kCetOffset;
}

struct Arrival {
  std::string body;    // between STX and ETX
  int64_t first_ns;    // device time when STX was read
};

class SerialE2ETest : public ReceiverDeviceTest {
 protected:
  // Reads telegrams off the other side until `count` have come (or the
  // host's time limit passes).
  std::vector<Arrival> ReadTelegrams(int fd, int count) {
    std::vector<Arrival> arrivals;
    Arrival current;
    bool inside = false;
    for (int idle = 0; static_cast<int>(arrivals.size()) < count && idle < 100;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        ++idle;
        continue;
      }
      idle = 0;
      char c;
      while (::read(fd, &c, 1) == 1) {
        if (c == '\x02') {
          current = Arrival{"", DeviceNs()};
          inside = true;
        } else if (c == '\x03' && inside) {
          arrivals.push_back(current);
          inside = false;
        } else if (inside) {
          current.body += c;
        }
      }
    }
    return arrivals;
  }
};

TEST_F(SerialE2ETest, LineOneSendsTheLocalTimeOnceASecond) {
  SetKey("SERIAL1_LINE", "SerialMode", "1");
  SetKey("SERIAL1_LINE", "SerialSeason", kCentralEurope);
  SetKey("SERIAL1_LINE", "ComMode", "1");
  SetKey("SERIAL1_LINE", "UART_Mode", "69");  // 0x45: 9600 baud, 7 bits, even parity
  SetKey("SERIAL1_LINE", "TeleFile", "common.tel");
  ASSERT_TRUE(sim::MakeDirs(HostPath("/var/local/orb")));
  WriteFile("/var/local/orb/common.tel", kCommonFile);
  StartWorldBefore(kWinterNoon, kWorldSpeed);
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitForOrbState(kTimeSet)) << DeviceFile("/var/log/orb.log");
  {
    sim::WorldState world(sim::WorldPath(Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kLineSpeed));
  }
  sim::SerialPortState line;
  ASSERT_TRUE(WaitUntil([&] { return sim::ReadSerialState(board(), "/dev/ttyAPP3", &line) && line.speed != 0; }))
      << DeviceFile("/var/log/orb.log");
  const std::string rows = RunOrbsim("--root " + Root() + " serial ttyAPP3");
  for (const char* row : {"speed: 9600\n", "bits: 7\n", "parity: even\n", "stop bits: 1\n", "receiver: off\n"}) {
    EXPECT_NE(rows.find(row), std::string::npos) << row << " in\n" << rows;
  }

  const int fd = ::open(line.other.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << line.other;
  ReadTelegrams(fd, 1);  // from a whole telegram on
  const int count = TelegramCount();
  const std::vector<Arrival> arrivals = ReadTelegrams(fd, count);
  ::close(fd);
  ASSERT_EQ(static_cast<int>(arrivals.size()), count) << DeviceFile("/var/log/orb.log");

  std::vector<int64_t> delays_us;
  int64_t missed = 0;
  for (size_t i = 0; i < arrivals.size(); ++i) {
    const Arrival& a = arrivals[i];
    SCOPED_TRACE(a.body);
    const int64_t shown = TelegramUtc(a.body);
    ASSERT_GT(shown, kWinterNoon - 3600);
    // One telegram a second, each a later second than the one before. A
    // second may be missing: the send window is 20 ms wide, and a loaded host
    // can keep the thread away from all of it (the bench counts those).
    if (i > 0) {
      const int64_t step = shown - TelegramUtc(arrivals[i - 1].body);
      EXPECT_GE(step, 1);
      if (step > 1) missed += step - 1;
    }
    // The first byte arrives in the second it shows (a whole second of room
    // either way for a loaded host: this is not a measure of the delay).
    const int64_t delay_ns = a.first_ns - shown * sim::kNsPerSec;
    EXPECT_GT(delay_ns, -sim::kNsPerSec);
    EXPECT_LT(delay_ns, sim::kNsPerSec);
    delays_us.push_back(delay_ns / 1000);
  }
  std::sort(delays_us.begin(), delays_us.end());
  const std::string report = "first byte after the second (us), " + std::to_string(delays_us.size()) +
                             " telegrams: min " + std::to_string(delays_us.front()) + " p50 " +
                             std::to_string(Quantile(delays_us, 0.5)) + " p99 " +
                             std::to_string(Quantile(delays_us, 0.99)) + " max " + std::to_string(delays_us.back()) +
                             ", seconds missed " + std::to_string(missed);
  std::printf("%s\n", report.c_str());
  RecordProperty("first_byte_delay", report);
  EXPECT_GE(sim::ReadSerialState(board(), "/dev/ttyAPP3", &line) ? line.sent : 0u,
            static_cast<uint64_t>(count) * 21);
}

}  // namespace
}  // namespace e2e
