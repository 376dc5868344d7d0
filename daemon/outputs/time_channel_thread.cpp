// Time channel 1 (P_TimeChannelx): start, stop and loop. Only channel 1
// exists; a start for any other channel fails like a thread that cannot be
// created.
#include "daemon/outputs/time_channel_thread.h"

#include <cstdint>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/output_loop.h"
#include "daemon/outputs/time_channel.h"
#include "src/orblog/orb_log.h"

namespace {

tstIdleThread gTimeChannel1{"P_TimeChannel1", &nP_TimeChannel1_WD};

void* P_TimeChannelx(void*) {
  RunTimeChannelLoop(gTimeChannel1.bRun);
  return nullptr;
}

}  // namespace

void RunTimeChannelLoop(const std::atomic<bool>& run) {
  tstTimeChannel channel;
  RunOutputLoop(gTimeChannel1.szName, nP_TimeChannel1_WD, run, [&channel] { TimeChannelStep(channel); });
}

int StartTimeChannelx(pthread_t& thread, uint8_t* channel) {
  if (channel == nullptr || *channel != 1) {
    PrintLogMsg(LOG_TYPE_ERROR, "StartTimeChannel1: Can't create TimeChannelThread");
    return 0;
  }
  return StartIdleThread(gTimeChannel1, thread, P_TimeChannelx, channel,
                         "StartTimeChannel1: Can't create TimeChannelThread");
}
int StopTimeChannelx(uint8_t channel) { return channel == 1 ? StopIdleThread(gTimeChannel1) : 0; }
