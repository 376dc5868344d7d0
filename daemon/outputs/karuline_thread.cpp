// The clock-line threads P_Karuline_x, one per line: for now the idle loop
// (daemon/core/idle_thread.h) with each line's run flag and watch-dog
// counter.
#include <cstdint>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "src/orblog/orb_log.h"

namespace {

tstIdleThread gKaruline1{"P_Karuline1", &nP_Karuline1_WD};
tstIdleThread gKaruline2{"P_Karuline2", &nP_Karuline2_WD};

tstIdleThread* Line(uint8_t line) { return line == 1 ? &gKaruline1 : line == 2 ? &gKaruline2 : nullptr; }

void* P_Karuline_x(void* arg) {
  tstIdleThread* thread = Line(arg != nullptr ? *static_cast<uint8_t*>(arg) : 0);
  if (thread != nullptr) RunIdleThread(*thread);
  return nullptr;
}

}  // namespace

int StartKarulinex(pthread_t& thread, uint8_t* channel) {
  const uint8_t line = channel != nullptr ? *channel : 0;
  const char* szError = line == 1 ? "StartKaruline1 : Can't create KarulineThread"
                                  : "StartKaruline2 : Can't create KarulineThread";
  tstIdleThread* record = Line(line);
  if (record == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, szError);
    return 0;
  }
  return StartIdleThread(*record, thread, P_Karuline_x, channel, szError);
}
int StopKarulinex(uint8_t channel) {
  tstIdleThread* record = Line(channel);
  return record != nullptr ? StopIdleThread(*record) : 0;
}
