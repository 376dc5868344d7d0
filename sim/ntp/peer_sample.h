// NTP samples for the device (NTP_INFO_DEVICE): when ntpsec has chosen a
// server, not the device's own clock, as its system peer, each new
// measurement of that peer becomes the 104-byte sample record the time
// thread reads from "/dev/orb_7710_1".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/driver_devices.h"
#include "src/ntpq/control_client.h"

namespace sim {

// The sample record of a peer's variables: byte 1 the type (3, NTP
// sample), the offset server - device as whole seconds (int32 at byte 4)
// and microseconds (int32 at byte 8), both with the offset's sign, the
// stratum at byte 56 and the reach register at byte 58 (little-endian).
// False when "offset" is missing or no number.
bool MakeNtpSample(const std::vector<ntpq::Variable>& variables,
                   uint8_t (&record)[kNtpSampleSize]);

// Asks the local ntpsec (mode 6 on 127.0.0.1) for its system peer and puts
// a sample for each new measurement of a server peer.
class PeerSampler {
 public:
  explicit PeerSampler(const Board& board) : board_(board) {}

  // One look; true when a sample was put.
  bool Poll();

 private:
  const Board& board_;
  ntpq::ControlClient client_;
  std::string last_peer_;
  std::string last_rec_;
};

}  // namespace sim
