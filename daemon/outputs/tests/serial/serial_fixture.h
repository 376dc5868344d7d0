// Fixture of the serial lines' tests: a device root with the installation
// data (season tables), the port mode pins exported, a line's machine and a
// virtual time in which the test thread steps it: every wait of a step
// passes at once. The test is the device on the other end of the line: it
// attaches to the port's published other side.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/serial_line.h"
#include "install/install_data.h"
#include "sim/clock/clock_state.h"
#include "sim/root/file_util.h"
#include "sim/serial/serial_ports.h"
#include "sim/serial/serial_state.h"
#include "sim/testing/device_time.h"
#include "sim/testing/sim_root.h"
#include "sim/world/virtual_time.h"
#include "src/orb_util/season_table.h"

namespace serialtest {

constexpr int64_t kNs = 1000000000;
constexpr int64_t kMs = 1000000;
// 2027-01-15T12:00:00Z (winter) and 2027-07-15T12:00:00Z (summer).
constexpr int64_t kWinter = 1800014400;
constexpr int64_t kSummer = 1815652800;

// Hours, minutes and seconds, once a second, each telegram ended by CR LF;
// command texts 2 (stop) and 5 (every second).
constexpr const char* kClockFile =
    "@ serial line test telegram\n"
    "!TEL\n"
    "!TS!\"%d2:%d2:%d2\\n\"\n"
    "!TV!STD,MIN,SEK\n"
    "!TI!s\n"
    "!CS!2!4!\"STOP\"\n"
    "!CS!5!4!\"EVRY\"\n"
    "!EE\n";

class SerialLineTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    for (uint8_t pin : {kGpioSerial1Tx, kGpioSerial2Tx}) ASSERT_EQ(InitGPIOPin(pin, 1, 1), 0);
    for (uint8_t pin : {kGpioSerial1Rx, kGpioSerial2Rx}) ASSERT_EQ(InitGPIOPin(pin, 1, 0), 0);
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;  // the ORB's configuration file
    Reset();
    time_ = std::make_unique<sim::VirtualTime>(sim::TrueNow(), 1);
    part_ = std::make_unique<sim::VirtualThread>(0);
  }
  void TearDown() override {
    part_.reset();
    time_.reset();
    if (other_ >= 0) ::close(other_);
    if (line_ && line_->nFd >= 0) plat::Close(line_->nFd);
    line_.reset();
    sim::ReleaseSerialPorts(board());
    CloseConfigFile();
    Reset();
    lProdORBFeatureSet = 0;
    sim::SimRootTest::TearDown();
  }
  static void Reset() {
    lORBState.store(0);
    lConfigChanged.store(0);
    ClearAllAlarms(stAlarm);
  }

  // The line's section in the configuration file, loaded as at start, and
  // the line's machine.
  void Configure(uint8_t line, int mode, int season, int com_mode, int uart_mode, const std::string& file) {
    WriteFile(ORB_CONFIG_FILE, "[SERIAL" + std::to_string(line) + "_LINE]\nSerialMode=" + std::to_string(mode) +
                                   "\nSerialSeason=" + std::to_string(season) + "\nComMode=" +
                                   std::to_string(com_mode) + "\nUART_Mode=" + std::to_string(uart_mode) +
                                   "\nTeleFile=" + file + "\n");
    CloseConfigFile();
    ASSERT_EQ(OpenConfigFile(), 0);
    if (!line_ || line_->byLine != line) line_ = std::make_unique<tstSerialLine>(line);
  }
  void WriteTeleFile(const std::string& name, const std::string& text) {
    ASSERT_TRUE(sim::MakeDirs(HostPath("/var/local/orb")));
    WriteFile("/var/local/orb/" + name, text);
  }
  static int Season(const char* name) {
    char text[SEASON_NAME_LEN + 1];
    for (unsigned n = 0; n < 100; ++n) {
      if (GetSeasonName(n, text, sizeof text) == 0 && std::strstr(text, name) != nullptr) {
        return static_cast<int>(n);
      }
    }
    return -1;
  }
  static void SetDeviceTime(int64_t seconds, int64_t ns = 0) {
    ASSERT_TRUE(simtest::SetDeviceTime(seconds, ns));
  }
  static int64_t DeviceNs() { return simtest::DeviceNs(); }
  static int64_t MonoNs() { return simtest::MonoNs(); }

  void Step() { ASSERT_TRUE(SerialLineStep(*line_)); }
  bool StepUntil(const std::function<bool()>& done, int64_t limit_ns) {
    return simtest::StepUntil(done, limit_ns, [this] { Step(); });
  }
  void StepFor(int64_t span_ns) {
    const int64_t end = MonoNs() + span_ns;
    while (MonoNs() < end) Step();
  }
  bool StepTo(eSerialStep state, int64_t limit_ns = 10 * kNs) {
    return StepUntil([&] { return line_->eState == state; }, limit_ns);
  }
  // Configured, time set: steps until the line polls.
  void Begin() {
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
    ASSERT_TRUE(StepTo(SER_POLL));
  }

  // The other end of the line.
  void Attach() {
    sim::SerialPortState state;
    ASSERT_TRUE(sim::ReadSerialState(board(), SerialLinePort(line_->byLine), &state));
    other_ = ::open(state.other.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other_, 0);
  }
  sim::SerialPortState Published() {
    sim::SerialPortState state;
    EXPECT_TRUE(sim::ReadSerialState(board(), SerialLinePort(line_->byLine), &state));
    return state;
  }
  // Sends on the other end and waits (on the host) until the port has it.
  void SendToDevice(const std::string& bytes) {
    ASSERT_EQ(::write(other_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const char* port = SerialLinePort(line_->byLine);
    for (int i = 0; i < 500 && sim::SerialBytesWaiting(board(), port) < static_cast<int>(bytes.size()); ++i) {
      ::poll(nullptr, 0, 2);
    }
    ASSERT_GE(sim::SerialBytesWaiting(board(), port), static_cast<int>(bytes.size()));
  }
  // What the device has sent so far (waits a little on the host for bytes
  // still on their way through the pty).
  std::string Received() {
    std::string got;
    char buf[512];
    for (int idle = 0; idle < 2;) {
      const ssize_t n = ::read(other_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        idle = 0;
      } else {
        ++idle;
        pollfd p{other_, POLLIN, 0};
        ::poll(&p, 1, 10);
      }
    }
    return got;
  }
  static bool Alarm(int n) { return IsAlarmSet(stAlarm, n); }
  bool Logged(const std::string& text) const {
    std::string log;
    sim::ReadWholeFile(HostPath("/var/log/orb.log"), &log);
    return log.find(text) != std::string::npos;
  }
  static int Pin(uint8_t pin) { return GetGPIOPinState(pin); }

  std::unique_ptr<tstSerialLine> line_;
  int other_ = -1;

 private:
  std::unique_ptr<sim::VirtualTime> time_;
  std::unique_ptr<sim::VirtualThread> part_;
};

}  // namespace serialtest
