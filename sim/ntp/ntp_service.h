// The device's NTP daemon as the simulated board runs it ("/orbapp/bin/ntpd
// -n -c/etc/ntp.conf"): ntpsec's ntpd as its child, on the device's time and
// without the right to set a clock, with the device's own time as its
// shared-memory reference clock. This program is the clock's driver: every
// device second it posts the device time with the leap indicator of the
// board's reference-clock record; when the record's stratum changes it
// writes the configuration again and restarts ntpsec (the reference
// clock's stratum is fixed at ntpsec's start). Every few seconds it asks
// ntpsec for its system peer and hands each new measurement of a server to
// the device as an NTP sample (peer_sample.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

#include "sim/board/board.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/peer_sample.h"
#include "sim/ntp/shm_refclock.h"

namespace sim {

// The translated configuration ntpsec reads, in the root.
constexpr const char* kNtpsecConf = "/var/run/ntpsec.conf";

class NtpService {
 public:
  // conf_device_path: the device path of the configuration ("/etc/ntp.conf").
  NtpService(const Board& board, std::string conf_device_path);
  ~NtpService();
  NtpService(const NtpService&) = delete;
  NtpService& operator=(const NtpService&) = delete;

  // Runs until stop is set (result 0, ntpsec stopped) or ntpsec ends by
  // itself or cannot start (result 1).
  int Run(const std::atomic<bool>& stop);

 private:
  bool WriteConf(int stratum);
  bool StartNtpsec();
  void StopNtpsec();
  void Log(const std::string& text);

  const Board& board_;
  std::string conf_device_path_;
  SimClock clock_;
  ShmRefclock shm_;
  PeerSampler sampler_;
  pid_t child_ = -1;
  int stratum_ = -1;
};

}  // namespace sim
