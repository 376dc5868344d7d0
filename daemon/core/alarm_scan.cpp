// The edge scan of the alarm bits.
#include "daemon/core/alarm_scan.h"

#include <sys/time.h>

#include <cstdint>

#include "daemon/core/alarm_fifo.h"
#include "daemon/core/alarm_log.h"
#include "daemon/core/alarms.h"
#include "platform/clock.h"

namespace {

// The bits as the scan saw them last; only P_Control touches it.
uint8_t abyAlarmImage[ALARM_BYTES];

}  // namespace

bool ScanAlarm(int n) {
  if (n < 0 || n >= ALARM_COUNT) return false;
  const uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  const uint8_t now = stAlarm[n / 8].load(std::memory_order_relaxed) & bit;
  uint8_t& seen = abyAlarmImage[n / 8];
  if (now == (seen & bit)) return false;

  seen = static_cast<uint8_t>((seen & ~bit) | now);
  timeval time{};
  plat::GetTimeOfDay(&time);
  const int set = now != 0 ? 1 : 0;
  SetAlarmLog(n, set, time);
  FillAlarmMsg(&stAlarmInfoMail, n, set, time);
  FillAlarmMsg(&stAlarmInfoTrap, n, set, time);
  return true;
}

void ResetAlarmImage() {
  for (uint8_t& byte : abyAlarmImage) byte = 0;
}
