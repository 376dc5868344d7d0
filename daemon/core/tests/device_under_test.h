// One simulated device of the end-to-end tests that run devices side by
// side (NTP, SINEC): a fresh root with its installation data and the NTP
// programs (as a delivered device has them), a MAC address and System V keys
// of its own, a network namespace of its own, and the built daemon running
// in it. Nothing here goes through the test process's environment or
// platform backend.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/tests/device_network.h"
#include "shared_data/config_data.h"
#include "sim/board/board.h"
#include "sim/clock/sim_clock.h"

namespace e2e {

class DeviceUnderTest {
 public:
  // Lays the root out; ok() tells whether that worked.
  DeviceUnderTest();
  // Stop(), the network down, the root removed.
  ~DeviceUnderTest();
  DeviceUnderTest(const DeviceUnderTest&) = delete;
  DeviceUnderTest& operator=(const DeviceUnderTest&) = delete;

  bool ok() const { return ok_; }
  const std::string& Root() const { return root_; }
  sim::Board& board() { return *board_; }
  DeviceNetwork& network() { return network_; }
  DaemonProcess& daemon() { return daemon_; }
  key_t Key() const { return key_; }

  // Makes the namespace; eth0 gets 198.18.N.2 with the host end as gateway,
  // eth1 198.19.N.2 (kHost) or nothing yet (kPair: GiveEth1).
  bool UpNetwork(DeviceNetwork::Eth1 eth1);
  bool GiveEth1(const std::string& address) { return network_.ConfigureStatic(1, address); }
  // The boot's "/etc/init.d/networking start" (once).
  bool BootNetwork();
  // Boots the network unless done and starts the daemon inside it.
  bool Start();
  // The daemon and every process of the device (its NTP program and ntpsec
  // included) killed, the Shared data area removed.
  void Stop();

  // Lets this device's world be `other`'s (before either starts): the two
  // devices then share one true time, speed and placement.
  bool ShareWorldOf(const DeviceUnderTest& other) const;
  // Makes this device and `b` a pair on one link (before either starts):
  // `b` shares this one's world, their eth1 are joined, this one's eth1 gets
  // <net>.2 and b's <net>.3 (net "198.19.N", returned), both networks booted.
  bool JoinAsPair(DeviceUnderTest& b, std::string* net);

  // Whole content of a device file ("" when missing), and a test on it.
  std::string File(const std::string& device_path) const;
  bool FileHolds(const std::string& device_path, const std::string& text) const {
    return File(device_path).find(text) != std::string::npos;
  }
  bool LogHolds(const std::string& text) const { return FileHolds("/var/log/orb.log", text); }
  // Occurrences of text in the daemon's log.
  int LogCount(const std::string& text) const;
  bool WriteFile(const std::string& device_path, const std::string& content) const;
  // Sets key=value in [section] of "/etc/orb7710.conf" (before the start).
  bool SetSetting(const std::string& section, const std::string& key, const std::string& value) const;
  // The daemon's logs, for failure messages.
  std::string Logs() const;

  // The Shared data area of this device once the daemon made it (null before).
  CConfigData* Area();
  uint32_t OrbState();
  uint8_t AreaByte(int32_t offset);
  int32_t AreaLong(int32_t offset);
  std::string AreaText(int32_t offset, int32_t length);
  bool AlarmSet(int alarm);
  // The published NTP source (OFS_TINFO_NTP_SOURCE) without its padding.
  std::string NtpSource();

  // Device clock - the world's UTC, ns.
  int64_t ClockOffset();
  // ntpsec processes serving this device.
  std::vector<pid_t> NtpsecPids() const;
  // Every process whose command line names this root.
  std::vector<pid_t> ProcessesOfRoot() const;

 private:
  bool ok_ = false;
  bool booted_ = false;
  std::string root_;
  std::unique_ptr<sim::Board> board_;
  key_t key_ = 0;
  DeviceNetwork network_;
  DaemonProcess daemon_;
  std::unique_ptr<CConfigData> area_;
};

// Processes whose command line (arguments joined by blanks) holds text.
std::vector<pid_t> ProcessesNaming(const std::string& text);

}  // namespace e2e
