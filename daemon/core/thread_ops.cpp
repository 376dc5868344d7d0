// The start and stop operations of the thread table's rows. The channel
// threads get a pointer to their channel number, which lives as long as the
// process.
#include <cstdint>

#include "daemon/core/startup.h"
#include "daemon/core/threads.h"

namespace {

uint8_t byChannel1 = 1;
uint8_t byChannel2 = 2;

struct tstThreadOps {
  int (*start)(pthread_t& handle);
  int (*stop)();
};

// In the order of the thread table.
const tstThreadOps kThreadOps[THREAD_COUNT] = {
    {StartConfigure, StopConfigure},
    {StartTime, StopTime},
    {StartClock, StopClock},
    {StartStateHandler, StopStateHandler},
    {[](pthread_t& handle) { return StartTimeChannelx(handle, &byChannel1); },
     [] { return StopTimeChannelx(1); }},
    {[](pthread_t& handle) { return StartKarulinex(handle, &byChannel1); },
     [] { return StopKarulinex(1); }},
    {[](pthread_t& handle) { return StartKarulinex(handle, &byChannel2); },
     [] { return StopKarulinex(2); }},
    {StartDCF_OUT, StopDCF_OUT},
    {StartSNMP, StopSNMP},
    {StartSINEC, StopSINEC},
    {StartMail, StopMail},
    {StartTZSrv, StopTZSrv},
    {[](pthread_t& handle) { return StartSerialChannelx(handle, &byChannel1); },
     [] { return StopSerialChannelx(1); }},
    {[](pthread_t& handle) { return StartSerialChannelx(handle, &byChannel2); },
     [] { return StopSerialChannelx(2); }},
    {StartSwitch, StopSwitch},
    {StartDisplay, StopDisplay},
};

bool ValidRow(int row) { return row >= 0 && row < THREAD_COUNT; }

}  // namespace

int StartThreadOfRow(int row, pthread_t& handle) {
  return ValidRow(row) ? kThreadOps[row].start(handle) : 0;
}

int StopThreadOfRow(int row) { return ValidRow(row) ? kThreadOps[row].stop() : 0; }
