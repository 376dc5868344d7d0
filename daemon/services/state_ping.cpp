// ICMP echo to the redundancy partner.
#include "daemon/services/state_ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>

#include "platform/clock.h"

namespace {

// One second in ns: the reply wait, and the factor of MonotonicNs.
constexpr int64_t kWaitNs = 1000000000;
constexpr int64_t kPollMs = 1;
constexpr int64_t kNsPerUs = 1000;
constexpr size_t kIcmpHeader = 8;
constexpr size_t kReceiveLen = 1024;

// Monotonic time, so a step of the wall clock does not distort the round trip or the wait.
int64_t MonotonicNs() {
  timespec ts{};
  plat::DeviceClock().Monotonic(&ts);
  return static_cast<int64_t>(ts.tv_sec) * kWaitNs + ts.tv_nsec;
}

// IPv4 only. The first address found is taken, and false is returned when getaddrinfo fails or
// finds none.
bool Resolve(const char* host, sockaddr_in* to) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  std::memcpy(to, found->ai_addr, sizeof *to);
  freeaddrinfo(found);
  return true;
}

// A raw socket, else the datagram socket; *raw tells which.
int OpenIcmpSocket(bool* raw) {
  // The datagram socket is tried only when the raw socket is refused for lack of rights. Any other
  // error, or a second failure, gives -1 after perror.
  int fd = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK, IPPROTO_ICMP);
  *raw = fd >= 0;
  if (fd < 0 && (errno == EPERM || errno == EACCES)) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, IPPROTO_ICMP);
  }
  if (fd < 0) perror("socket");
  return fd;
}

void BuildEcho(uint8_t* packet, uint16_t id, int64_t sentNs) {
  // The checksum is summed over all 64 bytes while its own field is still zero. The send time sits
  // at byte 8 in host order.
  std::memset(packet, 0, PING_PACKET_LEN);
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.code = 0;
  header.un.echo.id = htons(id);
  header.un.echo.sequence = htons(PING_SEQUENCE);
  std::memcpy(packet, &header, sizeof header);
  std::memcpy(packet + kIcmpHeader, &sentNs, sizeof sentNs);
  uint16_t words[PING_PACKET_LEN / 2];
  std::memcpy(words, packet, PING_PACKET_LEN);
  const uint16_t sum = in_cksum(words, static_cast<int>(PING_PACKET_LEN));
  std::memcpy(packet + offsetof(icmphdr, checksum), &sum, sizeof sum);
}

// 1 when the datagram is our echo reply, 0 when it is something else.
int IsOurReply(const uint8_t* data, size_t size, bool raw, uint16_t id, const char* from) {
  // A raw socket hands over the IP header too, whose length is the low nibble times 4: 0x45 gives
  // 20 bytes. A datagram socket hands over only the ICMP message.
  size_t skip = 0;
  if (raw) {
    if (size < 1) return 0;
    skip = static_cast<size_t>(data[0] & 0x0F) * 4;
  }
  if (size < skip + kIcmpHeader) {
    std::printf("packet too short (%i bytes) from %s\n", static_cast<int>(size), from);
    return 0;
  }
  icmphdr header{};
  std::memcpy(&header, data + skip, sizeof header);
  if (header.type != ICMP_ECHOREPLY || ntohs(header.un.echo.sequence) != PING_SEQUENCE) return 0;
  // The datagram socket's identifier is the kernel's, which filters for it.
  return !raw || ntohs(header.un.echo.id) == id ? 1 : 0;
}

}  // namespace

// A worked example: a sum of 0x2FFFF folds to 2 + 0xFFFF = 0x10001, and the second fold gives
// 0x10002, kept as 0x0002. Its complement is 0xFFFD.
uint16_t in_cksum(const uint16_t* addr, int len) {
  uint32_t sum = 0;
  int left = len;
  const uint16_t* w = addr;
  while (left > 1) {
    sum += *w++;
    left -= 2;
  }
  if (left == 1) {
    uint16_t last = 0;
    std::memcpy(&last, w, 1);
    sum += last;
  }
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

int ping(const char* host) {
  sockaddr_in to{};
  if (!Resolve(host, &to)) {
    std::printf("unknown host %s\n", host);
    return -1;
  }
  bool raw = false;
  const int fd = OpenIcmpSocket(&raw);
  if (fd < 0) return -1;
  // The identifier is the low 16 bits of the process id.
  const uint16_t id = static_cast<uint16_t>(getpid());
  uint8_t packet[PING_PACKET_LEN];
  const int64_t sentNs = MonotonicNs();
  BuildEcho(packet, id, sentNs);
  const ssize_t sent = sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent != static_cast<ssize_t>(sizeof packet)) {
    if (sent < 0) perror("sendto error");
    std::printf("wrote %s %i chars, ret=%i\n", host, static_cast<int>(sizeof packet), static_cast<int>(sent));
    close(fd);
    return -1;
  }
  int result = 0;
  // Polled with a zero select timeout and 1 ms sleeps. When the second runs out without a matching
  // reply, result stays 0.
  while (MonotonicNs() - sentNs < kWaitNs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval none{};
    const int ready = select(fd + 1, &readable, nullptr, nullptr, &none);
    // An interrupted select falls through to the sleep and polls again.
    if (ready < 0 && errno != EINTR) {
      perror("select()");
      result = -1;
      break;
    }
    if (ready <= 0) {
      plat::SleepMs(kPollMs);
      continue;
    }
    uint8_t reply[kReceiveLen];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t got = recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      perror("recvfrom error");
      result = -1;
      break;
    }
    char fromText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, fromText, sizeof fromText);
    // Only a reply from the pinged address counts; other datagrams are read and skipped.
    if (from.sin_addr.s_addr == to.sin_addr.s_addr &&
        IsOurReply(reply, static_cast<size_t>(got), raw, id, fromText) == 1) {
      const int64_t rttUs = (MonotonicNs() - sentNs) / kNsPerUs;
      // A round trip below 1 µs becomes 1, so 0 keeps meaning "no reply".
      result = rttUs < 1 ? 1 : static_cast<int>(rttUs);
      break;
    }
  }
  close(fd);
  return result;
}

// Errors (-1) and silence (0) both give 0.
int CheckMaster(const char* address) { return ping(address) > 0 ? 1 : 0; }
