// Fuzz target: any datagram as a request to the time-zone server. The check
// must read only the bytes received and accept nothing but a request for a
// slot 1..15 in at least 26 bytes; an accepted request gets an answer built.
// The same bytes also go through the server's receive path
// (ReadSeasonRequestv6v4) as a datagram of a local socket pair.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daemon/outputs/tz_datagram.h"
#include "daemon/outputs/tz_request_socket.h"

namespace {

// The slot ReadSeasonRequestv6v4 takes from the datagram, or -1.
int ThroughTheSocket(const uint8_t* data, size_t size) {
  static int pair[2] = {-1, -1};
  if (pair[0] < 0 && socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair) != 0) std::abort();
  if (send(pair[0], data, size, 0) != static_cast<ssize_t>(size)) return -2;  // larger than the pair takes
  sockaddr_in6 from{};
  static tstTZRequestMsg msg;
  const int slot = ReadSeasonRequestv6v4(pair[1], &from, &msg);
  if (!msg.bReceived || msg.nLength != std::min(size, sizeof msg.abyData)) std::abort();
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy: a read past the received bytes is a heap overflow.
  std::vector<uint8_t> datagram(data, data + size);
  const int slot = CheckTZRequest(datagram.empty() ? nullptr : datagram.data(), datagram.size());
  const int received = ThroughTheSocket(data, size);
  // A datagram longer than the server's buffer is cut to it: the same
  // result as the check of its first 1024 bytes.
  if (received != -2 &&
      received != CheckTZRequest(datagram.empty() ? nullptr : datagram.data(), std::min(size, TZ_REQUEST_MAX_LEN))) {
    std::abort();
  }
  if (slot == -1) return 0;
  if (slot < 1 || slot > TZ_SLOT_COUNT || size < TZ_REQUEST_MIN_LEN || std::memcmp(data, "KARU", 4) != 0 ||
      data[11] != TZ_KIND_REQUEST) {
    std::abort();
  }
  tstTZDatagramFields fields{};
  fields.bySlot = static_cast<uint8_t>(slot);
  uint8_t answer[TZ_DATAGRAM_LEN];
  BuildTZEntryDatagram(fields, answer);
  tstTZEntryView view{};
  if (!DecodeTZEntryDatagram(answer, sizeof answer, &view) || view.bySlot != slot) std::abort();
  return 0;
}
