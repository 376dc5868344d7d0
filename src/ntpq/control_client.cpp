// The mode-6 client: one connected UDP socket, a request per query, the
// response collected fragment by fragment within the standard query
// program's time-outs (5 s for the first fragment, 2 s between fragments)
// and one retry after a time-out or an incomplete response.
#include "src/ntpq/control_client.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src/ntpq/reassembly.h"
#include "src/ntpq/socket_wait.h"

namespace ntpq {
namespace {

// Time-outs in nanoseconds: 5 s for the first fragment, 2 s between later ones.
constexpr int64_t kFirstFragmentNs = 5000000000;
constexpr int64_t kNextFragmentNs = 2000000000;

// The standard query program's words for the errors of a query.
void ReportError(int result, uint16_t assoc) {
  // A server code c arrives as kErrServer - c, so any result at or below kErrServer gives back c.
  // For example, -0x104 gives c = 4, the unknown-association message with assoc.
  if (result <= kErrServer) {
    switch (kErrServer - result) {
      case 0: std::fputs("***Server returned an unspecified error\n", stderr); return;
      case 1: std::fputs("***Server disallowed request (authentication?)\n", stderr); return;
      case 2: std::fputs("***Server reports a bad format request packet\n", stderr); return;
      case 3: std::fputs("***Server reports a bad opcode in request\n", stderr); return;
      case 4: std::fprintf(stderr, "***Association ID %d unknown to server\n", assoc); return;
      case 5: std::fputs("***A request variable unknown to the server\n", stderr); return;
      case 6: std::fputs("***Server indicates a request variable was bad\n", stderr); return;
      default:
        std::fprintf(stderr, "***Server returns unknown error code %d\n", kErrServer - result);
        return;
    }
  }
  switch (result) {
    case kErrTimeout: std::fputs("***Request timed out\n", stderr); return;
    case kErrIncomplete: std::fputs("***Response from server was incomplete\n", stderr); return;
    case kErrTooMuch: std::fputs("***Buffer size exceeded for returned data\n", stderr); return;
    // kErrSystem and kErrBadResponse were already printed where they arose.
    default: return;  // reported where it happened
  }
}

}  // namespace

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Setting fd_ to -1 lets Close run more than once; both the destructor and Open call it.
  fd_ = -1;
}

bool ControlClient::Open(const char* host, const char* service) {
  Close();
  host_ = host;
  addrinfo hints{};
  // AI_NUMERICHOST means no name lookup is made: only numeric addresses resolve. Only the first
  // result is used.
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host, service, &hints, &found);
  if (rc != 0) {
    std::fprintf(stderr, "%s\n", ::gai_strerror(rc));
    return false;
  }
  fd_ = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0) {
    std::fprintf(stderr, "%s: socket: %s\n", host, std::strerror(errno));
  } else if (::connect(fd_, found->ai_addr, found->ai_addrlen) != 0) {
    std::fprintf(stderr, "%s: connect: %s\n", host, std::strerror(errno));
    // A failed connect closes the socket, so fd_ is -1 and Open returns false; freeaddrinfo runs
    // on both paths.
    Close();
  }
  ::freeaddrinfo(found);
  return fd_ >= 0;
}

int ControlClient::ReadVariables(uint16_t assoc, std::string* text, int* version) {
  Response response;
  int rc = Query(kOpReadVariables, assoc, &response);
  if (rc != 0) return rc;
  *text = std::move(response.text);
  if (version != nullptr) *version = response.version;
  return 0;
}

int ControlClient::ReadStatus(std::vector<AssocStatus>* list, int* version) {
  Response response;
  int rc = Query(kOpReadStatus, 0, &response);
  if (rc != 0) return rc;
  const std::string& data = response.text;
  // Each association is 4 octets: a big-endian id and status. For example, 00 05 96 14 gives id 5
  // and status 0x9614. The list is cleared only after this check, so on error it keeps its old
  // contents.
  if (data.size() % 4 != 0) {
    std::fprintf(stderr, "***Server returned %zu octets, should be multiple of 4\n", data.size());
    return kErrBadResponse;
  }
  list->clear();
  for (size_t at = 0; at < data.size(); at += 4) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data() + at);
    list->push_back({static_cast<uint16_t>((p[0] << 8) | p[1]), static_cast<uint16_t>((p[2] << 8) | p[3])});
  }
  if (version != nullptr) *version = response.version;
  return 0;
}

int ControlClient::Query(uint8_t opcode, uint16_t assoc, Response* response) {
  if (fd_ < 0) {
    std::fputs("***No host open, use `host' command\n", stderr);
    return kErrSystem;
  }
  // Each query gets a new 16-bit number, which wraps from 65535 to 0.
  ++sequence_;
  // At most two passes. Only the second is loud, so a final time-out is reported both in Receive
  // and by ReportError.
  for (bool retried = false;; retried = true) {
    // Send has already printed its error, so ReportError is skipped.
    if (!Send(opcode, assoc)) return kErrSystem;
    int rc = Receive(opcode, retried, response);
    if (!retried && (rc == kErrTimeout || rc == kErrIncomplete)) {
      // A new number keeps fragments of the first answer out of the second.
      if (rc == kErrIncomplete) ++sequence_;
      continue;
    }
    if (rc != 0) ReportError(rc, assoc);
    return rc;
  }
}

bool ControlClient::Send(uint8_t opcode, uint16_t assoc) {
  uint8_t request[kHeaderLen];
  EncodeRequest(opcode, sequence_, assoc, request);
  // A partial send counts as a failure.
  if (::send(fd_, request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) return true;
  std::fprintf(stderr, "%s: write: %s\n", host_.c_str(), std::strerror(errno));
  return false;
}

int ControlClient::Receive(uint8_t opcode, bool loud, Response* response) {
  Reassembly reassembly(opcode, sequence_);
  int64_t since = MonotonicNs();
  for (;;) {
    // The wait is counted from since, which is reset only when a fragment is stored, so dropped
    // datagrams do not prolong it.
    int ready = WaitReadable(fd_, since, reassembly.Empty() ? kFirstFragmentNs : kNextFragmentNs);
    if (ready < 0) {
      std::fprintf(stderr, "%s: select: %s\n", host_.c_str(), std::strerror(errno));
      return kErrSystem;
    }
    if (ready == 0) {
      if (loud) {
        std::fprintf(stderr, reassembly.Empty() ? "%s: timed out, nothing received\n"
                                                : "%s: timed out with incomplete data\n",
                     host_.c_str());
      }
      return reassembly.Empty() ? kErrTimeout : kErrIncomplete;
    }
    uint8_t datagram[kMaxDatagram];
    // MSG_TRUNC: the length of the whole datagram, to drop an oversized one.
    ssize_t got = ::recv(fd_, datagram, sizeof datagram, MSG_TRUNC);
    if (got < 0) {
      // An interrupted read waits again without resetting since.
      if (errno == EINTR) continue;
      std::fprintf(stderr, "%s: read: %s\n", host_.c_str(), std::strerror(errno));
      return kErrSystem;
    }
    // With MSG_TRUNC, recv returns the datagram's full length; one larger than the buffer is
    // dropped and the wait goes on.
    if (static_cast<size_t>(got) > sizeof datagram) continue;
    int step = reassembly.Add(datagram, static_cast<size_t>(got));
    if (step < 0) {
      ControlHeader header;
      // For example, a header count of 480 with 100 octets received prints "claims 480 ... above
      // 88 received".
      if (step == kErrIncomplete && DecodeHeader(datagram, static_cast<size_t>(got), &header)) {
        std::fprintf(stderr, "Response packet claims %u octets payload, above %ld received\n",
                     static_cast<unsigned>(header.count), static_cast<long>(got) - static_cast<long>(kHeaderLen));
      }
      return step;
    }
    if (step == Reassembly::kStored) since = MonotonicNs();
    if (step == Reassembly::kComplete) {
      response->text = reassembly.Text();
      response->status = reassembly.Status();
      response->version = reassembly.Version();
      return 0;
    }
  }
}

}  // namespace ntpq
