// The serial time lines P_SerialLine (lines 1 and 2). Until their body
// exists they run the idle loop (daemon/core/idle_thread.h).
#include <cstdint>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "src/orblog/orb_log.h"

namespace {

tstIdleThread gSerialLine1{"P_SerialLine1", &nP_SerialChannel1_WD};
tstIdleThread gSerialLine2{"P_SerialLine2", &nP_SerialChannel2_WD};

// The record of a line's thread: line 1 or 2, null for any other number.
tstIdleThread* Line(uint8_t line) {
  return line == 1 ? &gSerialLine1 : line == 2 ? &gSerialLine2 : nullptr;
}

void* P_SerialLine(void* arg) {
  tstIdleThread* thread = Line(arg != nullptr ? *static_cast<uint8_t*>(arg) : 0);
  if (thread != nullptr) RunIdleThread(*thread);
  return nullptr;
}

}  // namespace

int StartSerialChannelx(pthread_t& thread, uint8_t* channel) {
  const uint8_t line = channel != nullptr ? *channel : 0;
  const char* szCreateError = line == 1 ? "StartSerialChannel1: Can't create SerialChannelThread"
                                        : "StartSerialChannel2: Can't create SerialChannelThread";
  tstIdleThread* record = Line(line);
  if (record == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, szCreateError);
    return 0;
  }
  return StartIdleThread(*record, thread, P_SerialLine, channel, szCreateError);
}
int StopSerialChannelx(uint8_t channel) {
  tstIdleThread* record = Line(channel);
  return record != nullptr ? StopIdleThread(*record) : 0;
}
