// tzclient: asks a time-zone server for the entry of a slot, or listens to
// the entries it multicasts.
//
//   tzclient [-6] ADDRESS SLOT [--port P] [--timeout MS]
//   tzclient --listen GROUP [--port P] [--count N] [--timeout MS]
//
// Exit status: 0 answered / the count reached, 1 no answer (or fewer
// datagrams than the count before the timeout), 2 wrong use or a socket
// that cannot be opened.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "daemon/outputs/tz_datagram.h"
#include "tools/tzclient/tz_entry_text.h"

namespace {

// This is the server's port in request mode and the bound port in listen mode, unless --port
// replaces it.
constexpr uint16_t kDefaultPort = 65534;

// address holds the server in request mode and the multicast group with --listen. v6 matters only
// for requests, because Listen picks the family from the address text.
struct Options {
  bool v6 = false;
  bool listen = false;
  std::string address;
  long slot = -1;
  long port = kDefaultPort;
  long timeout_ms = -1;  // request: 2000; listen: none
  long count = 0;        // listen: 0 = until stopped
};

int Usage() {
  std::fprintf(stderr,
               "usage: tzclient [-6] ADDRESS SLOT [--port P] [--timeout MS]\n"
               "       tzclient --listen GROUP [--port P] [--count N] [--timeout MS]\n");
  return 2;
}

// Accepts only a whole decimal string in [low, high]. "" and "12x" fail because end stays at the
// start or stops before the terminator. An overflowing value fails because strtol clamps it to
// LONG_MIN or LONG_MAX, outside every range used here. value is untouched on failure.
bool Number(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// The first positional must not start with '-'. The second may, so an unknown option after the
// address reaches Number and fails there, and "-3" fails the slot range. Listen mode needs a group
// and no positionals; request mode needs exactly the address and the slot.
bool ParseOptions(int argc, char** argv, Options* o) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "-6") {
      o->v6 = true;
    } else if (arg == "--listen" && has_value) {
      o->listen = true;
      o->address = argv[++i];
    } else if (arg == "--port" && has_value) {
      if (!Number(argv[++i], 1, 65535, &o->port)) return false;
    } else if (arg == "--timeout" && has_value) {
      if (!Number(argv[++i], 0, 86400000, &o->timeout_ms)) return false;
    } else if (arg == "--count" && has_value) {
      if (!Number(argv[++i], 1, 1000000, &o->count)) return false;
    } else if (!arg.empty() && arg[0] != '-' && positional == 0) {
      o->address = arg;
      ++positional;
    } else if (!arg.empty() && positional == 1) {
      if (!Number(arg.c_str(), 0, 65535, &o->slot)) return false;
      ++positional;
    } else {
      return false;
    }
  }
  return o->listen ? positional == 0 && !o->address.empty() : positional == 2;
}

// The numeric address (an IPv6 one may carry "%interface").
bool Resolve(const std::string& text, int family, uint16_t port, sockaddr_storage* out, socklen_t* size) {
  // AI_NUMERICHOST keeps getaddrinfo from doing any name lookup, so a host name fails. Only the
  // first result is copied, and its port is set afterwards because no service string is given.
  // Because the family is fixed, IPv6 text fails when IPv4 is asked for, and the reverse.
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  std::memcpy(out, found->ai_addr, found->ai_addrlen);
  *size = found->ai_addrlen;
  freeaddrinfo(found);
  if (family == AF_INET) reinterpret_cast<sockaddr_in*>(out)->sin_port = htons(port);
  if (family == AF_INET6) reinterpret_cast<sockaddr_in6*>(out)->sin6_port = htons(port);
  return true;
}

// The monotonic clock keeps deadlines steady when the wall clock is set.
int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for a datagram until `deadline_ms` (monotonic; -1 none); its length or -1.
ssize_t ReceiveUntil(int fd, int64_t deadline_ms, uint8_t* data, size_t size, sockaddr_storage* from) {
  // The remaining time is recomputed on each pass, so a failed recvfrom is retried only until the
  // deadline. Any poll error, including an interrupt, returns -1 at once. A datagram longer than
  // size is truncated, and the kept length is what gets returned.
  for (;;) {
    int wait = -1;
    if (deadline_ms >= 0) {
      const int64_t left = deadline_ms - MonotonicMs();
      if (left <= 0) return -1;
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) return -1;
    if (ready == 0) continue;
    socklen_t from_size = sizeof *from;
    const ssize_t n = recvfrom(fd, data, size, 0, reinterpret_cast<sockaddr*>(from), &from_size);
    if (n >= 0) return n;
  }
}

// NI_NUMERICHOST prints the sender's address without a reverse lookup.
std::string SenderText(const sockaddr_storage& from) {
  char host[NI_MAXHOST] = "?";
  getnameinfo(reinterpret_cast<const sockaddr*>(&from), sizeof from, host, sizeof host, nullptr, 0,
              NI_NUMERICHOST);
  return host;
}

// Sends one request, then takes the first datagram that decodes as an entry within the timeout,
// 2000 ms by default. Other datagrams are skipped without extending the deadline, and the sender
// is not compared with the address asked.
int Ask(const Options& o) {
  const int family = o.v6 ? AF_INET6 : AF_INET;
  sockaddr_storage to{};
  socklen_t size = 0;
  if (!Resolve(o.address, family, static_cast<uint16_t>(o.port), &to, &size)) {
    std::fprintf(stderr, "tzclient: %s is no %s address\n", o.address.c_str(), o.v6 ? "IPv6" : "IPv4");
    return 2;
  }
  const int fd = socket(family, SOCK_DGRAM, 0);
  if (fd < 0) {
    perror("tzclient: socket");
    return 2;
  }
  uint8_t request[TZ_REQUEST_MIN_LEN];
  BuildTZRequest(static_cast<uint16_t>(o.slot), request);
  if (sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), size) < 0) {
    perror("tzclient: sendto");
    close(fd);
    return 2;
  }
  const int64_t deadline = MonotonicMs() + (o.timeout_ms >= 0 ? o.timeout_ms : 2000);
  uint8_t answer[2048];
  sockaddr_storage from{};
  for (;;) {
    const ssize_t n = ReceiveUntil(fd, deadline, answer, sizeof answer, &from);
    if (n < 0) break;
    tstTZEntryView view{};
    if (!DecodeTZEntryDatagram(answer, static_cast<size_t>(n), &view)) continue;
    std::printf("from %s: %s\n", SenderText(from).c_str(), TZEntryText(view).c_str());
    close(fd);
    return 0;
  }
  std::printf("no answer\n");
  close(fd);
  return 1;
}

// For IPv4 the interface is left to the system through INADDR_ANY. For IPv6 the scope id from an
// "%interface" suffix is used, where 0 also leaves the choice to the system.
bool Join(int fd, const sockaddr_storage& group) {
  if (group.ss_family == AF_INET) {
    ip_mreq join{};
    join.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(&group)->sin_addr;
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&group);
  ipv6_mreq join{};
  join.ipv6mr_multiaddr = in6->sin6_addr;
  join.ipv6mr_interface = in6->sin6_scope_id;
  return setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof join) == 0;
}

// The zeroed local address is the wildcard address, so the socket receives the port from any
// interface before joining the group. SO_REUSEADDR lets other listeners bind the same port. The fd
// check comes first, so nothing runs on a socket that failed to open.
int Listen(const Options& o) {
  sockaddr_storage group{};
  socklen_t size = 0;
  const int family = o.address.find(':') == std::string::npos ? AF_INET : AF_INET6;
  if (!Resolve(o.address, family, static_cast<uint16_t>(o.port), &group, &size)) {
    std::fprintf(stderr, "tzclient: %s is no group address\n", o.address.c_str());
    return 2;
  }
  const int fd = socket(family, SOCK_DGRAM, 0);
  const int on = 1;
  sockaddr_storage local{};
  local.ss_family = static_cast<sa_family_t>(family);
  if (family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&local)->sin_port = htons(static_cast<uint16_t>(o.port));
  } else {
    reinterpret_cast<sockaddr_in6*>(&local)->sin6_port = htons(static_cast<uint16_t>(o.port));
  }
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0 || !Join(fd, group)) {
    perror("tzclient: cannot listen to the group");
    if (fd >= 0) close(fd);
    return 2;
  }
  std::printf("listening to %s port %ld\n", o.address.c_str(), o.port);
  std::fflush(stdout);
  const int64_t start = MonotonicMs();
  const int64_t deadline = o.timeout_ms >= 0 ? start + o.timeout_ms : -1;
  long received = 0;
  uint8_t data[2048];
  sockaddr_storage from{};
  while (o.count == 0 || received < o.count) {
    const ssize_t n = ReceiveUntil(fd, deadline, data, sizeof data, &from);
    if (n < 0) break;
    // Elapsed milliseconds print as seconds, so an at of 1234 gives "+1.234 s".
    const int64_t at = MonotonicMs() - start;
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    tm utc{};
    gmtime_r(&wall.tv_sec, &utc);
    tstTZEntryView view{};
    // Only decoded entries count toward --count; other datagrams are printed but not counted.
    if (DecodeTZEntryDatagram(data, static_cast<size_t>(n), &view)) {
      ++received;
      std::printf("+%lld.%03lld s %02d:%02d:%02d.%03ld UTC from %s: %s\n", static_cast<long long>(at / 1000),
                  static_cast<long long>(at % 1000), utc.tm_hour, utc.tm_min, utc.tm_sec, wall.tv_nsec / 1000000,
                  SenderText(from).c_str(), TZEntryText(view).c_str());
    } else {
      std::printf("+%lld.%03lld s from %s: not an entry datagram (%zd bytes)\n", static_cast<long long>(at / 1000),
                  static_cast<long long>(at % 1000), SenderText(from).c_str(), n);
    }
    // Flushing each line lets a reader on a pipe see datagrams as they arrive.
    std::fflush(stdout);
  }
  close(fd);
  // With no count, the loop ends only on timeout or a poll error, and that still exits with 0.
  return o.count == 0 || received >= o.count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) return Usage();
  return o.listen ? Listen(o) : Ask(o);
}
