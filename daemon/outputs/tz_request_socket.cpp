// The request socket of the time-zone server.
#include "daemon/outputs/tz_request_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "src/orblog/orb_log.h"

namespace {

// Room for about 1200 queued requests (the kernel caps it at its
// net.core.rmem_max): a plant's clocks may all ask within the same moment.
constexpr int kReceiveBuffer = 1 << 20;

// Turns on an int socket option by setting it to 1.
bool SetFlag(int socket, int level, int name) {
  const int on = 1;
  return setsockopt(socket, level, name, &on, sizeof on) == 0;
}

// Copies the packet information of the received control data to the front
// of the control buffer and drops everything else.
void KeepPacketInfo(tstTZRequestMsg* msg) {
  // The kept entries are built in a local buffer and then copied to the front of abyControl. The
  // answer's sendmsg then carries only packet information, which sets the source address. An entry
  // whose length is wrong, or that no longer fits, is skipped. The buffer holds one entry of each
  // family, so an IPv6 entry and an IPv4 entry always both fit.
  msghdr& h = msg->stHeader;
  uint8_t kept[sizeof msg->abyControl];
  size_t used = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(&h, c)) {
    const bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO;
    const bool v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO;
    if (!v6 && !v4) continue;
    const size_t space = CMSG_SPACE(v6 ? sizeof(in6_pktinfo) : sizeof(in_pktinfo));
    if (used + space > sizeof kept || c->cmsg_len != CMSG_LEN(v6 ? sizeof(in6_pktinfo) : sizeof(in_pktinfo))) {
      continue;
    }
    std::memcpy(kept + used, c, c->cmsg_len);
    used += space;
  }
  std::memcpy(msg->abyControl, kept, used);
  h.msg_controllen = used;
  // When nothing is kept, the header has no control data, and the answer leaves from the address
  // the kernel chooses.
  if (used == 0) h.msg_control = nullptr;
}

// The header is rebuilt for every receive because recvmsg overwrites msg_namelen and
// msg_controllen, and SendSeasonAnswer clears msg_name and msg_iov.
void PrepareHeader(sockaddr_in6* from, tstTZRequestMsg* msg, iovec* iov) {
  std::memset(&msg->stHeader, 0, sizeof msg->stHeader);
  iov->iov_base = msg->abyData;
  iov->iov_len = sizeof msg->abyData;
  msg->stHeader.msg_name = from;
  msg->stHeader.msg_namelen = sizeof *from;
  msg->stHeader.msg_iov = iov;
  msg->stHeader.msg_iovlen = 1;
  msg->stHeader.msg_control = msg->abyControl;
  msg->stHeader.msg_controllen = sizeof msg->abyControl;
}

}  // namespace

// A single socket serves both families because IPV6_V6ONLY is off. IPv4 senders appear as mapped
// addresses such as ::ffff:192.0.2.1.
int InitOpenSocketv6v4(uint16_t port) {
  const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitOpenSocketv6v4: Create Socket");
    return -1;
  }
  const int off = 0;
  // Non-blocking, so a read with nothing queued returns at once with EAGAIN and the server's poll
  // loop goes on.
  const bool options = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 &&
                       SetFlag(fd, SOL_SOCKET, SO_REUSEADDR) && SetFlag(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO) &&
                       SetFlag(fd, IPPROTO_IP, IP_PKTINFO) &&
                       setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0;
  if (!options) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitOpenSocketv6v4: Create Socket");
    close(fd);
    return -1;
  }
  // Failing to enlarge the buffer leaves the kernel's default.
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  address.sin6_port = htons(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "InitOpenSocketv6v4: Bind Socket");
    close(fd);
    return -1;
  }
  return fd;
}

int ReadSeasonRequestv6v4(int socket, sockaddr_in6* from, tstTZRequestMsg* msg) {
  iovec iov;
  PrepareHeader(from, msg, &iov);
  const ssize_t received = recvmsg(socket, &msg->stHeader, 0);
  // iov lives in this frame, so the header must not keep pointing at it after the return.
  msg->stHeader.msg_iov = nullptr;
  msg->stHeader.msg_iovlen = 0;
  if (received < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) perror("ReadSeasonRequestv6v4: ");
    msg->nLength = 0;
    msg->bReceived = false;
    // With the control data cleared, an answer sent with this msg carries no packet information.
    msg->stHeader.msg_controllen = 0;
    msg->stHeader.msg_control = nullptr;
    return -1;
  }
  // A longer datagram is cut to the buffer; the check only looks at what is there.
  msg->nLength = static_cast<size_t>(received);
  msg->bReceived = true;
  // Control data cut by the kernel may end inside an entry, so all of it is dropped, and the
  // answer leaves from the default address.
  if ((msg->stHeader.msg_flags & MSG_CTRUNC) != 0) msg->stHeader.msg_controllen = 0;
  KeepPacketInfo(msg);
  return CheckTZRequest(msg->abyData, msg->nLength);
}

int SendSeasonAnswer(int socket, const sockaddr_in6& to, tstTZRequestMsg* msg, const uint8_t* data,
                     size_t length) {
  // Reuses the header of the read, so its kept packet information chooses the source address. The
  // destination copy lives only during this call, so msg_name and msg_iov are cleared again after
  // the send.
  iovec iov{const_cast<uint8_t*>(data), length};
  sockaddr_in6 destination = to;
  msghdr& h = msg->stHeader;
  h.msg_name = &destination;
  h.msg_namelen = sizeof destination;
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  // msg_flags still holds the result flags of recvmsg, so it is cleared before the send.
  h.msg_flags = 0;
  const ssize_t sent = sendmsg(socket, &h, 0);
  h.msg_iov = nullptr;
  h.msg_iovlen = 0;
  h.msg_name = nullptr;
  if (sent < 0) {
    perror("sendmsg(nSocket)");
    return -1;
  }
  return 0;
}

uint32_t RequesterIPv4(const sockaddr_in6& from) {
  if (!IN6_IS_ADDR_V4MAPPED(&from.sin6_addr)) return 0;
  uint32_t address;
  std::memcpy(&address, &from.sin6_addr.s6_addr[12], sizeof address);
  return address;
}
