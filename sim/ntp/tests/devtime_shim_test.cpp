// The device-time shim: a host program preloaded with it reads the device
// clock of its root as its wall clock; without a root, the host's.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <string>

#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/tests/ntp_device.h"

namespace sim {
namespace {

constexpr int64_t kSecond = 1000000000;

int64_t HostRealtime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

// Wall clock of `date` (clock_gettime) and of a shell's "%s" of Python's
// time.time() and time.gmtime() (time(2) through the C library).
struct Reading {
  int64_t date_ns = 0;
  int64_t python_s = 0;
};

Reading ReadUnderShim(const std::vector<std::string>& env_in) {
  std::vector<std::string> env = env_in;
  env.push_back("LD_PRELOAD=" + DeviceTimeShim());
  Reading reading;
  std::string out;
  EXPECT_EQ(RunIn(0, {"/bin/date", "+%s%N"}, env, &out), 0) << out;
  reading.date_ns = std::atoll(out.c_str());
  EXPECT_EQ(RunIn(0, {"/usr/bin/python3", "-c", "import time; print(int(time.time()))"}, env, &out),
            0)
      << out;
  reading.python_s = std::atoll(out.c_str());
  return reading;
}

class DevtimeShimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sizeof(void*) != 8) GTEST_SKIP() << "the 64-bit host programs cannot load a 32-bit shim";
    ASSERT_TRUE(device_.ok());
  }
  NtpDevice device_;
};

TEST_F(DevtimeShimTest, WallClockIsTheDeviceClock) {
  const int64_t kOffset = 1000 * kSecond + 250000000;
  device_.SetClockOffset(kOffset);
  int64_t before = HostRealtime();
  Reading reading = ReadUnderShim(device_.Environment(false));
  int64_t after = HostRealtime();
  // The world is at host time: the device reads host + offset.
  EXPECT_GE(reading.date_ns, before + kOffset);
  EXPECT_LE(reading.date_ns, after + kOffset);
  EXPECT_GE(reading.python_s, (before + kOffset) / kSecond);
  EXPECT_LE(reading.python_s, (after + kOffset) / kSecond);
}

TEST_F(DevtimeShimTest, WithoutARootTheHostClock) {
  device_.SetClockOffset(1000 * kSecond);
  int64_t before = HostRealtime();
  Reading reading = ReadUnderShim({"PATH=/usr/bin:/bin"});
  int64_t after = HostRealtime();
  EXPECT_GE(reading.date_ns, before);
  EXPECT_LE(reading.date_ns, after);
}

}  // namespace
}  // namespace sim
