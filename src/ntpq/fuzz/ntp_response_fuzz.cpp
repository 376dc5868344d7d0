// Fuzz target of a control-message response: the input is a request's
// opcode and sequence number and then datagrams as they arrive, each with a
// 16-bit length before it. They go through the reassembly as the client
// receives them; a complete response is taken as the query takes it (an
// association list, or variables stored as the system's and an
// association's).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/ntpq/control_client.h"
#include "src/ntpq/ntp_query.h"
#include "src/ntpq/reassembly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  const uint8_t opcode = (data[0] & 1) != 0 ? ntpq::kOpReadStatus : ntpq::kOpReadVariables;
  const uint16_t sequence = static_cast<uint16_t>((data[1] << 8) | data[2]);
  ntpq::Reassembly reassembly(opcode, sequence);
  size_t at = 3;
  int step = ntpq::Reassembly::kDropped;
  while (at + 2 <= size) {
    size_t length = static_cast<size_t>((data[at] << 8) | data[at + 1]);
    at += 2;
    if (length > size - at) length = size - at;
    // The client reads at most kMaxDatagram octets and drops longer ones.
    if (length <= ntpq::kMaxDatagram) {
      // A copy of its own, so that a read past the datagram is seen.
      std::vector<uint8_t> datagram(data + at, data + at + length);
      step = reassembly.Add(datagram.data(), datagram.size());
    }
    at += length;
    if (step < 0 || step == ntpq::Reassembly::kComplete) break;
  }
  if (step != ntpq::Reassembly::kComplete) return 0;
  const std::string text = reassembly.Text();
  if (text.size() > ntpq::kMaxResponseData) __builtin_trap();
  tstNTPData record;
  ntpq::ClearNTPData(&record);
  ntpq::StoreSystemVariables(text, &record);
  ntpq::StoreAssociationVariables(text, &record.astAssoc[1]);
  if (record.szVersion[NTP_VERSION_LEN - 1] != '\0' || record.lStratum > 16 || record.astAssoc[1].lStratum > 16) {
    __builtin_trap();
  }
  return 0;
}
