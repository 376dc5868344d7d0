/*
 * Implements the NTP end-to-end fixture: SetUp skips the test when ntpsec, veth or device networks
 * are unavailable, and otherwise records the host state. The fixture owns every device made by
 * NewDevice. TearDown stops them all, waits for their processes to end and destroys them, and only
 * then reads the host state again to compare it.
 */
#include "daemon/time/tests/e2e_ntp/ntp_e2e_fixture.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/tests/ntp_device.h"
#include "sim/world/world_binding.h"

namespace e2e {
namespace {

constexpr int64_t kNs = 1000000000;
// A step of the host clock shows as at least this much.
constexpr int64_t kHostClockLimitNs = 100000000;
// What the devices' processes get to end after SIGKILL.
constexpr int kEndLimitSeconds = 10;

int64_t RealMinusBootNs() {
  timespec real{}, boot{};
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  // Both clocks advance together, so this stays nearly constant unless the wall clock is stepped.
  return (static_cast<int64_t>(real.tv_sec) - boot.tv_sec) * kNs + (real.tv_nsec - boot.tv_nsec);
}

// "orb12", "orb120:", "orb121@if5": a host end of a device network.
bool IsDeviceEnd(std::string word) {
  // Cutting at ':' or '@' turns "orb120:" into "orb120" and "orb121@if5" into "orb121"; what is
  // left must be "orb" followed by one or more digits.
  word = word.substr(0, word.find_first_of(":@"));
  if (word.size() < 4 || word.compare(0, 3, "orb") != 0) return false;
  return word.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

std::string WithoutDeviceEnds(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line;
  std::string kept;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    std::string text;
    bool device_end = false;
    while (words >> word) {
      // These values change between reads, so both the keyword and its value are dropped.
      if (word == "valid_lft" || word == "preferred_lft" || word == "expires") {
        words >> word;  // counts down
        continue;
      }
      device_end |= IsDeviceEnd(word);
      text += word + " ";
    }
    // One device end anywhere drops the whole line; kept words are rejoined with single spaces, so
    // differences in spacing do not count.
    if (!device_end) kept += text + "\n";
  }
  return kept;
}

HostState ReadHostState() {
  HostState state;
  state.llRealMinusBootNs = RealMinusBootNs();
  std::string text;
  RunOnHost("ip -o addr", &text);
  state.szAddresses = WithoutDeviceEnds(text);
  RunOnHost("ip route", &text);
  state.szRoutes = WithoutDeviceEnds(text);
  return state;
}

void NtpE2ETest::SetUp() {
  std::string why = sim::NtpServiceUnavailable();
  if (why.empty()) why = sim::VethUnavailable();
  if (why.empty()) DeviceNetwork::Available(&why);
  if (!why.empty()) GTEST_SKIP() << why;
  before_ = ReadHostState();
}

void NtpE2ETest::TearDown() {
  // Every device is stopped before any wait, so their shutdowns run side by side.
  for (auto& device : devices_) device->Stop();
  for (auto& device : devices_) {
    // ntpsec ends with its program (parent death signal) a little later.
    EXPECT_TRUE(WaitUntil([&] { return device->ProcessesOfRoot().empty(); }, kEndLimitSeconds))
        << device->Root() << ": processes left: " << device->ProcessesOfRoot().size();
  }
  while (!devices_.empty()) devices_.pop_back();
  // A skipped test never took the before_ snapshot.
  if (IsSkipped()) return;
  const HostState after = ReadHostState();
  EXPECT_LT(std::llabs(after.llRealMinusBootNs - before_.llRealMinusBootNs), kHostClockLimitNs)
      << "the host clock was stepped";
  EXPECT_EQ(after.szAddresses, before_.szAddresses);
  EXPECT_EQ(after.szRoutes, before_.szRoutes);
}

DeviceUnderTest& NtpE2ETest::NewDevice() {
  devices_.push_back(std::make_unique<DeviceUnderTest>());
  // This is EXPECT rather than ASSERT: the device is kept and returned anyway, so TearDown still
  // stops it.
  EXPECT_TRUE(devices_.back()->ok()) << "cannot lay out a device root";
  return *devices_.back();
}

std::string NtpE2ETest::NtpqLine(const std::string& arguments) {
  return ShellQuoted(sim::NtpsecPython()) + " " + ShellQuoted(sim::NtpsecNtpq()) + " " + arguments;
}

}  // namespace e2e
