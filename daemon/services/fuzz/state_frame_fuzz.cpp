// Fuzz target of the redundancy partner's frames: the input is the bytes a
// partner sends. As serial input it is cut into reads (each read's length
// from one byte of the input, at most what the collection takes), collected
// frame after frame; as one datagram it is checked as a LAN frame. Every
// payload taken is read as a status telegram.
#include <cstddef>
#include <cstdint>

#include "daemon/services/state_frames.h"
#include "daemon/services/state_tele.h"

namespace {

void ReadPayload(const uint8_t* payload, size_t length) {
  uint16_t type = 0;
  tstStatusFields fields;
  ParseStatusTele(payload, length, &type, &fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t buffer[TELE_BUFFER_LEN] = {};
  size_t at = 0;
  while (at < size) {
    const size_t room = SerialTeleRoom(buffer);
    size_t count = data[at++] % (room + 1);
    if (count > size - at) count = size - at;
    const int result = CollectSerialTele(buffer, data + at, count);
    at += count;
    if (result > 0) ReadPayload(buffer, static_cast<size_t>(result));
    if (result != 0) buffer[0] = 0;
  }
  uint8_t payload[TELE_BUFFER_LEN];
  size_t length = 0;
  if (CheckLANTele(data, size, payload, &length) == 0) ReadPayload(payload, length);
  return 0;
}
