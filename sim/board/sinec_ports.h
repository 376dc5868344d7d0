// The raw Ethernet side of the simulated SINEC H1 driver: the device's
// ports eth0 and eth1 as packet sockets of the SINEC EtherType, the
// sending thread (at every multiple of the interval of the device clock)
// and the receiving thread (blocked in poll until a frame or the stop).
// Used only in the device's own network namespace.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "sim/board/board.h"

namespace sim {

// True when the process may put SINEC frames on the wire (the device's own
// network namespace and raw sockets allowed); says why not once on stderr.
bool SinecOnNetwork(const Board& board);

class SinecPorts {
 public:
  explicit SinecPorts(const Board& board);
  ~SinecPorts();
  SinecPorts(const SinecPorts&) = delete;
  SinecPorts& operator=(const SinecPorts&) = delete;

  // Stops what runs, then sends on the ports of mask bits 0-1 and receives
  // on those and on the ports of bits 2-3. False when no port could be opened.
  bool Apply(int32_t mask);
  void Stop();

 private:
  struct Port {
    int index = 0;  // 0 eth0, 1 eth1
    int fd = -1;
    int ifindex = 0;
    uint8_t mac[6] = {};
    bool send = false;
  };
  void SendLoop();
  void ReceiveLoop();
  void Deliver(const Port& port, const uint8_t* frame, size_t n);
  bool OwnAddress(const uint8_t* mac) const;

  Board board_;
  std::vector<Port> ports_;
  uint8_t own_[2][6] = {};
  bool own_known_[2] = {false, false};
  std::atomic<bool> stop_{false};
  int wake_[2] = {-1, -1};
  uint32_t sequence_ = 0;
  std::thread sender_;
  std::thread receiver_;
};

}  // namespace sim
