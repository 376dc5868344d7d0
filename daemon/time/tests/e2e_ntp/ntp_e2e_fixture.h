// Fixture of the NTP end-to-end tests: devices (ntp_device_under_test.h)
// made on demand, skipped where the host cannot run them (root, veth already
// in the kernel, ntpsec, a 64-bit build), and a check after each test that
// the host's clock, addresses and routes are as before and that nothing of
// the devices runs on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/tests/device_under_test.h"

namespace e2e {

// What the tests must leave as it was: the host's wall clock against its
// boot clock, and its addresses and routes apart from the host ends of
// device networks ("orbN0", "orbN1"), which tests running beside make and
// remove.
struct HostState {
  int64_t llRealMinusBootNs = 0;
  std::string szAddresses;
  std::string szRoutes;
};
HostState ReadHostState();
// The output of `ip -o addr` or `ip route` without the lines of device
// networks' host ends and without the lifetimes that count down.
std::string WithoutDeviceEnds(const std::string& listing);

class NtpE2ETest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh device; the test fails when its root cannot be laid out.
  DeviceUnderTest& NewDevice();
  // ntpsec's query program with the host's Python, as a shell line.
  static std::string NtpqLine(const std::string& arguments);

 private:
  std::vector<std::unique_ptr<DeviceUnderTest>> devices_;
  HostState before_;
};

}  // namespace e2e
