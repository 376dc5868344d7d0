// The raw Ethernet side of the simulated SINEC H1 driver.
#include "sim/board/sinec_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sim/board/board_state.h"
#include "sim/board/device_network.h"
#include "sim/board/phy.h"
#include "sim/board/sinec_driver.h"
#include "sim/board/sinec_frame.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/sim_clock.h"

namespace sim {
namespace {

// The sender sleeps towards the next mark in steps of at most this much
// device time, so that a disable or close stops it soon.
constexpr int64_t kSendStepNs = 200000000;
// Send interval in seconds, used when the program has set none or a non-positive one.
constexpr int32_t kDefaultInterval = 10;

// The socket is nonblocking so that the receive loop can drain it until recvfrom fails. The
// protocol argument limits the frames it receives to the SINEC EtherType.
int OpenPacketSocket() {
  return ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(kSinecEtherType));
}

// Copies the first six bytes of the interface's hardware address; false when the ioctl fails, for
// example when there is no such interface.
bool ReadMac(int fd, const char* name, uint8_t (&mac)[6]) {
  ifreq request{};
  std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", name);
  if (::ioctl(fd, SIOCGIFHWADDR, &request) != 0) return false;
  std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
  return true;
}

const char* PortName(int index) { return index == 0 ? "eth0" : "eth1"; }

// Any non-zero cable value counts as plugged.
bool CablePlugged(const Board& board, int index) { return GetPhyCable(board, index) != 0; }

}  // namespace

// Checks the namespace first, then opens and closes a packet socket to test raw-socket permission.
// The once_flag prints only the first reason seen in the process; later failures return false
// silently.
bool SinecOnNetwork(const Board& board) {
  static std::once_flag said;
  const char* why = nullptr;
  if (!InDeviceNetwork(board)) {
    why = "not in the device's own network namespace";
  } else {
    const int fd = OpenPacketSocket();
    if (fd < 0) {
      why = "no raw sockets (CAP_NET_RAW)";
    } else {
      ::close(fd);
    }
  }
  if (why == nullptr) return true;
  std::call_once(said, [why] {
    std::fprintf(stderr, "sinec: %s: the SINEC driver keeps its settings only, no frames\n", why);
  });
  return false;
}

SinecPorts::SinecPorts(const Board& board) : board_(board) {}

SinecPorts::~SinecPorts() { Stop(); }

bool SinecPorts::Apply(int32_t mask) {
  // Each call starts from nothing: the previous threads are joined and the previous sockets are
  // closed.
  Stop();
  const int send = mask & 0x3;
  // Worked masks: 0x1 gives send 1 and listen 1, so a master also listens on its send port; 0x8
  // gives send 0 and listen 2, a slave on eth1; 0x7 gives send 3 and listen 3.
  const int listen = send | ((mask >> 2) & 0x3);
  // A mask with no port bits succeeds without starting any thread.
  if (listen == 0) return true;
  for (int index = 0; index < 2; ++index) {
    const int fd = OpenPacketSocket();
    if (fd < 0) continue;
    // The own address is recorded for each port whose socket opens, listened on or not, so frames
    // from either of the device's ports are recognized.
    own_known_[index] = ReadMac(fd, PortName(index), own_[index]);
    Port port;
    port.index = index;
    port.fd = fd;
    port.send = (send & (1 << index)) != 0;
    port.ifindex = static_cast<int>(::if_nametoindex(PortName(index)));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(kSinecEtherType);
    address.sll_ifindex = port.ifindex;
    // A port is skipped when it is not in the listen set, has no interface index, has no known MAC
    // address, or cannot be bound.
    if ((listen & (1 << index)) == 0 || port.ifindex == 0 || !own_known_[index] ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      continue;
    }
    std::memcpy(port.mac, own_[index], 6);
    ports_.push_back(port);
  }
  // False when no port is bound; Enable then records on_network as 0.
  if (ports_.empty()) return false;
  // The pipe lets Stop wake the receiver out of its poll, which has no timeout.
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    Stop();
    return false;
  }
  stop_.store(false);
  receiver_ = std::thread([this] { ReceiveLoop(); });
  // A sender thread runs only when the mask has send bits; a listening slave only receives.
  if (send != 0) sender_ = std::thread([this] { SendLoop(); });
  return true;
}

void SinecPorts::Stop() {
  // The order is: set stop_, write a byte to wake the receiver, join both threads, and only then
  // close the sockets and the pipe, so that no thread is still using a closed descriptor. With the
  // pipe already closed (-1), as after an earlier Stop, only the joins and the clean-up run.
  stop_.store(true);
  if (wake_[1] >= 0) {
    const char byte = 1;
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (sender_.joinable()) sender_.join();
  if (receiver_.joinable()) receiver_.join();
  for (Port& port : ports_) ::close(port.fd);
  ports_.clear();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SinecPorts::SendLoop() {
  SimClock clock(board_);
  while (!stop_.load()) {
    // The interval is read again every round, so a new value from ioctl 5 applies from the next
    // mark.
    int32_t interval = ReadState<SinecState>(board_, SinecState::kFile).interval;
    if (interval <= 0) interval = kDefaultInterval;
    const int64_t span = static_cast<int64_t>(interval) * kNsPerSec;
    // The mark is the next multiple of the span strictly after now: with an interval of 10 and now
    // at 23.4 s it is 30 s, and with now at exactly 20 s it is also 30 s.
    const int64_t mark = (FloorDiv(clock.NowNs(), span) + 1) * span;
    for (int64_t left = mark - clock.NowNs(); left > 0 && !stop_.load(); left = mark - clock.NowNs()) {
      // Sleeping in steps of at most 0.2 s of device time means that stop_ is noticed within one
      // step, and a jump of the device clock changes the remaining wait.
      clock.SleepFor(left < kSendStepNs ? left : kSendStepNs);
    }
    if (stop_.load()) break;
    const SinecState settings = ReadState<SinecState>(board_, SinecState::kFile);
    SinecTime time;
    // The frame carries the mark, not the moment the send took place.
    time.utc_ns = mark;
    time.interval = static_cast<uint16_t>(interval);
    time.offset = settings.offset;
    time.state_word = settings.state_word;
    for (const Port& port : ports_) {
      if (!port.send || !CablePlugged(board_, port.index)) continue;
      // There is one counter for all ports. It advances for each port that is about to send, even
      // if that send then fails.
      time.sequence = ++sequence_;
      uint8_t frame[kSinecFrameSize];
      BuildSinecFrame(port.mac, time, frame);
      // A short or failed send is not counted in the status.
      if (::send(port.fd, frame, sizeof frame, 0) != static_cast<ssize_t>(sizeof frame)) continue;
      LockedState<SinecState> state(board_, SinecState::kFile);
      ++state->frames_sent;
      state->last_sent_port = port.index;
      std::memcpy(state->last_sent, frame, sizeof frame);
    }
  }
}

void SinecPorts::ReceiveLoop() {
  std::vector<pollfd> polled;
  for (const Port& port : ports_) polled.push_back({port.fd, POLLIN, 0});
  polled.push_back({wake_[0], POLLIN, 0});
  while (!stop_.load()) {
    // Blocks until a socket or the pipe is readable. A signal restarts the wait, and any other
    // poll error ends the loop.
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the pipe, whether a byte or a hangup, ends the loop before the sockets are
    // read.
    if (polled.back().revents != 0) break;
    for (size_t i = 0; i < ports_.size(); ++i) {
      if (polled[i].revents == 0) continue;
      uint8_t frame[1600];
      sockaddr_ll from{};
      socklen_t length = sizeof from;
      ssize_t n;
      // Drains the socket until recvfrom returns no frame, which on a nonblocking socket is
      // EAGAIN.
      while ((n = ::recvfrom(ports_[i].fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from),
                             &length)) > 0) {
        // Frames with PACKET_OUTGOING are this host's own transmissions looped back to the packet
        // socket.
        if (from.sll_pkttype != PACKET_OUTGOING) Deliver(ports_[i], frame, static_cast<size_t>(n));
        // Reset because recvfrom overwrites the length with the size of the address it returned.
        length = sizeof from;
      }
    }
  }
}

bool SinecPorts::OwnAddress(const uint8_t* mac) const {
  for (int index = 0; index < 2; ++index) {
    if (own_known_[index] && std::memcmp(mac, own_[index], 6) == 0) return true;
  }
  return false;
}

void SinecPorts::Deliver(const Port& port, const uint8_t* frame, size_t n) {
  SinecTime time;
  // A frame is dropped when it does not have this layout, when its source is one of the device's
  // own addresses (such as its other port on the same segment), or when the receiving port's cable
  // is pulled.
  if (!ParseSinecFrame(frame, n, &time) || OwnAddress(frame + 6) || !CablePlugged(board_, port.index)) return;
  LockedState<SinecState> state(board_, SinecState::kFile);
  // The telegram is the 6-byte source followed by the 32-byte payload, 38 bytes in all, and it
  // replaces any unread one.
  std::memcpy(state->received, frame + 6, 6);
  std::memcpy(state->received + 6, frame + kSinecHeaderSize, kSinecPayloadSize);
  state->received_length = static_cast<uint32_t>(kSinecDeliveredSize);
  ++state->frames_received;
  state->last_received_port = port.index;
  std::memset(state->last_received, 0, sizeof state->last_received);
  // Up to 60 bytes of the raw frame are kept, zero-filled when the frame is shorter.
  std::memcpy(state->last_received, frame, n < kSinecFrameSize ? n : kSinecFrameSize);
}

}  // namespace sim
