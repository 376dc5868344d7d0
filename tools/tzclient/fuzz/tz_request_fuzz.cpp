// Fuzz target: any datagram as a request to the time-zone server. The check
// must read only the bytes received and accept nothing but a request for a
// slot 1..15 in at least 26 bytes; an accepted request gets an answer built.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daemon/outputs/tz_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy: a read past the received bytes is a heap overflow.
  std::vector<uint8_t> datagram(data, data + size);
  const int slot = CheckTZRequest(datagram.empty() ? nullptr : datagram.data(), datagram.size());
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
