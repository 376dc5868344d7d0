// The network of a simulated device in end-to-end tests: a network namespace
// of its own made by scripts/devnet.sh, the device's addresses in its own
// configuration, and its boot's "/etc/init.d/networking start" run inside.
// Making a namespace needs root: Available() says why not otherwise.
//
// The holder of the namespace ends with the test process (or after ten
// minutes), so a crashed test leaves nothing behind for long.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "daemon/core/tests/daemon_process.h"

namespace e2e {

class DeviceNetwork {
 public:
  // The eth1 of a device: to the host ("orbN1", 198.19.N.1) or left for a
  // pair with another device.
  enum class Eth1 { kHost, kPair };

  explicit DeviceNetwork(std::string root) : root_(std::move(root)) {}
  DeviceNetwork(const DeviceNetwork&) = delete;
  DeviceNetwork& operator=(const DeviceNetwork&) = delete;
  // Down() when it is up.
  ~DeviceNetwork();

  // True when this host can make the namespace; else false with the reason.
  static bool Available(std::string* why);

  // Makes the namespace and its veth pairs. False when it cannot.
  bool Up(Eth1 eth1 = Eth1::kHost);
  // Removes the host ends and ends the holder.
  void Down();
  // Joins eth1 of this device and eth1 of `other` (both up with kPair).
  bool PairWith(const DeviceNetwork& other);

  // N of "orbN0"; the addresses of the device and of the host end.
  int Number() const { return number_; }
  std::string DeviceAddress(int eth) const;  // 198.18.N.2 / 198.19.N.2
  std::string HostAddress(int eth) const;    // 198.18.N.1 / 198.19.N.1
  pid_t Holder() const { return holder_; }

  // Stores static IPv4 settings of eth0 / eth1 in the device's configuration
  // and writes its "/etc/network/interfaces" (orbsim network).
  bool ConfigureStatic(int eth, const std::string& address, const std::string& gateway = "0.0.0.0");
  // The boot's "/etc/init.d/networking start" in the namespace.
  bool Boot();
  // Runs a shell line in the device's namespaces (ORB_NET=ns): its exit
  // status; standard output and errors into *output.
  int Exec(const std::string& line, std::string* output = nullptr) const;

 private:
  std::string root_;
  int number_ = 0;
  pid_t holder_ = 0;
};

// A device root whose daemon runs in the device's own network: eth0
// 198.18.N.2/24 (gateway 198.18.N.1, the host end) and eth1 198.19.N.2/24
// in its configuration, networking booted before the daemon starts. Skipped
// where no namespace can be made.
class DaemonNetTest : public DaemonTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  DeviceNetwork& network() { return *network_; }

 private:
  std::unique_ptr<DeviceNetwork> network_;
};

// Runs a shell line on the host: exit status, output and errors in *output.
int RunOnHost(const std::string& line, std::string* output = nullptr);
// A word quoted for the shell.
std::string ShellQuoted(const std::string& word);

}  // namespace e2e
