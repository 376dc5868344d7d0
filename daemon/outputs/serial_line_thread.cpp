// The serial time lines P_SerialLine (lines 1 and 2): real-time scheduling,
// then the line's machine (serial_line.h) while its run flag is set.
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <memory>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/serial_line.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int kSerialPriority = 90;

tstIdleThread gSerialLine1{"P_SerialLine1", &nP_SerialChannel1_WD};
tstIdleThread gSerialLine2{"P_SerialLine2", &nP_SerialChannel2_WD};

// The record of a line's thread: line 1 or 2, null for any other number.
tstIdleThread* Line(uint8_t line) {
  return line == 1 ? &gSerialLine1 : line == 2 ? &gSerialLine2 : nullptr;
}

void* P_SerialLine(void* arg) {
  const uint8_t number = arg != nullptr ? *static_cast<uint8_t*>(arg) : 0;
  tstIdleThread* thread = Line(number);
  if (thread == nullptr) return nullptr;
  if (plat::SetThreadScheduling(pthread_self(), SCHED_RR, kSerialPriority) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_SerialLine ERROR IN SETTING THE SCHEDULER UP");
  }
  // The line's record holds its CTelegram and 1000-byte buffer: on the heap,
  // not on the thread's stack.
  auto line = std::make_unique<tstSerialLine>(number);
  const bool stalled = ThreadStalledForTest(thread->szName);
  while (thread->bRun.load(std::memory_order_relaxed)) {
    if (!SerialLineStep(*line)) {
      thread->bRun.store(false, std::memory_order_relaxed);
      break;
    }
    if (!stalled) thread->pnWatchdog->store(0, std::memory_order_relaxed);
  }
  if (line->nFd >= 0) plat::Close(line->nFd);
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
