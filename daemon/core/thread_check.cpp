// The liveness check of the worker threads.
#include "daemon/core/thread_check.h"

#include "daemon/core/threads.h"
#include "src/orblog/orb_log.h"

namespace {

// Rows are visited in the order of kCheckOrder, not of astThreadTable, so dead threads are logged
// time first, then configuration, then clock.
struct tstThreadCheck {
  eThread eRow;
  int (*pStop)();  // told to stop when dead, or null
};

// The order in which the threads are looked at.
constexpr tstThreadCheck kCheckOrder[THREAD_COUNT] = {
    {THREAD_TIME, StopTime},     {THREAD_CONFIGURE, StopConfigure}, {THREAD_CLOCK, StopClock},
    {THREAD_STATE, nullptr},     {THREAD_MAIL, nullptr},            {THREAD_SNMP, nullptr},
    {THREAD_SINEC, nullptr},     {THREAD_DCF_OUT, nullptr},         {THREAD_TZSERVER, nullptr},
    {THREAD_DISPLAY, nullptr},   {THREAD_SERIAL1, nullptr},         {THREAD_SERIAL2, nullptr},
    {THREAD_TIMECHANNEL1, nullptr}, {THREAD_KARULINE1, nullptr},    {THREAD_KARULINE2, nullptr},
    {THREAD_SWITCH, nullptr},
};

}  // namespace

// Every counter goes up before any is compared, so a thread that stores 0 in each iteration never
// passes the limit. After 151 checks without a reset its counter reads 151 > 150. The loop goes
// past a dead thread, so each dead one is logged on every check until its counter is reset.
bool CheckThreadsRunning() {
  for (const tstThreadEntry& entry : astThreadTable) {
    entry.pnWatchdog->fetch_add(1, std::memory_order_relaxed);
  }
  bool alive = true;
  for (const tstThreadCheck& check : kCheckOrder) {
    const tstThreadEntry& entry = astThreadTable[check.eRow];
    const unsigned count = static_cast<unsigned>(entry.pnWatchdog->load(std::memory_order_relaxed));
    if (count <= THREAD_DEAD_LIMIT) continue;
    PrintLogMsg(LOG_TYPE_ERROR, entry.szDead);
    if (check.pStop != nullptr) check.pStop();
    alive = false;
  }
  return alive;
}
