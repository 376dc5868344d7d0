// Test helpers of the device's NTP service: a device root with the NTP
// programs installed and an ideal oscillator, programs run in network
// namespaces the test makes, and bounded waits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/clock/sim_clock.h"

namespace sim {

class NtpDevice {
 public:
  NtpDevice();
  ~NtpDevice();
  NtpDevice(const NtpDevice&) = delete;
  NtpDevice& operator=(const NtpDevice&) = delete;

  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }
  SimClock& clock() { return *clock_; }

  // Device clock - the world's UTC.
  void SetClockOffset(int64_t ns);
  int64_t ClockOffset();
  void SetRefclockStratum(uint8_t stratum);
  std::string NtpdLog() const;
  // The pid of the ntpsec child the log names last (0 if none).
  pid_t NtpsecPid() const;
  // The environment of the device's programs.
  std::vector<std::string> Environment(bool own_network) const;
  // Gives the device a network namespace of its own (loopback up), kept by
  // a holder process (ended with the device) and recorded for the root as
  // scripts/devnet.sh records it; the holder's pid, <= 0 when it failed.
  pid_t MakeNetwork();
  // Records the namespace of another device's holder as this device's.
  bool JoinNetwork(pid_t holder);
  pid_t network() const { return holder_; }

 private:
  bool ok_ = false;
  std::string root_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<SimClock> clock_;
  pid_t holder_ = -1;
};

// Starts a program in a new network namespace (loopback up); its pid, once
// the child is in that namespace.
pid_t StartInNewNetns(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// Starts a program in the network namespace of process `holder` (or in the
// test's own when holder is -1); its pid.
pid_t StartIn(pid_t holder, const std::vector<std::string>& argv,
              const std::vector<std::string>& env);
// Runs a program in the network namespace of process `holder` (or in the
// test's own when holder is 0), at most 20 s; its exit status (-1 when it
// did not end normally) and its standard output and error.
int RunIn(pid_t holder, const std::vector<std::string>& argv, const std::vector<std::string>& env,
          std::string* output);
// A network namespace of its own for the device root `root` (loopback up),
// kept by a holder process and recorded for the root as scripts/devnet.sh
// records it; the holder's pid (the caller ends it), -1 when it failed.
pid_t MakeDeviceNetwork(const std::string& root);
// ntpq's printout of `command` ("peers", "rv", ...) asked of 127.0.0.1 in
// the network namespace of process `holder`, numeric addresses.
std::string NtpqIn(pid_t holder, const std::string& command);
// Checks `done` once a second, at most `seconds` times.
bool WaitFor(SimClock& clock, int seconds, const std::function<bool()>& done);
// The exit status of a child, waited for at most `seconds`; -1 if it runs on
// (then it is killed).
int WaitExit(SimClock& clock, pid_t pid, int seconds);
// Ends a child (SIGTERM, then SIGKILL) and reaps it.
void EndChild(SimClock& clock, pid_t pid);

// Why the service tests cannot run here ("" when they can).
std::string NtpServiceUnavailable();
// Why no veth pair may be made here ("" when one may): the kernel must have
// veth already (built in or loaded), a test never makes it load a module.
std::string VethUnavailable();

}  // namespace sim
