/*
 * Applies the redundancy slave's rules to values the caller passes in. The stratum comes from the
 * partner sample's age, type and offset, and the offset check works on the sample in state.stWork
 * and on the alarm set.
 */
#include "daemon/time/time_slave.h"

#include <cstdlib>

#include "daemon/core/alarms.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_sample.h"
#include "src/orblog/orb_log.h"

void CalcSlaveStratum(uint8_t* stratum, uint8_t sourceStratum, uint8_t sampleType, int32_t offsetS,
                      int32_t offsetNs, int64_t sampleTime, int64_t now, const tstTimeConfig& config) {
  // The age check comes first, so even a phase-only sample that is too old sets stratum 16.
  if (now - sampleTime > SLAVE_SAMPLE_MAX_AGE) {
    *stratum = STRATUM_UNSYNCHRONISED;
    return;
  }
  if (sampleType < SAMPLE_TYPE_FULL) return;
  int64_t result = config.byFixStratum;
  if (result == 0) {
    // Example: source stratum 1, offset 0 s and 2,500,000 ns give 2 ms; with OffPerStratum 1, the
    // stratum is 1 + 1 + 2 = 4.
    const int64_t offsetMs = std::llabs(static_cast<int64_t>(offsetS) * 1000 + offsetNs / NS_PER_MS);
    result = sourceStratum + 1;
    if (config.lOffPerStratum != 0) result += offsetMs / config.lOffPerStratum;
  }
  *stratum = static_cast<uint8_t>(result > STRATUM_UNSYNCHRONISED ? STRATUM_UNSYNCHRONISED : result);
}

int64_t SlaveOffsetUs(int32_t offsetS, int32_t offsetNs) {
  if (offsetS > SLAVE_OFFSET_HUGE_S || offsetS < -SLAVE_OFFSET_HUGE_S) return SLAVE_OFFSET_HUGE;
  // Example: 2 s and -500000 ns give 1999500 µs.
  return static_cast<int64_t>(offsetS) * US_PER_S + offsetNs / NS_PER_US;
}

void CheckSlaveOffset(tstTimeState& state, int64_t now) {
  const tstTimeWork& work = state.stWork;
  const bool sample = work.byType != SAMPLE_TYPE_NONE;
  const int64_t offset = SlaveOffsetUs(work.lOffsetS, work.lOffsetNs);
  if (!sample || std::llabs(offset) <= state.lOffsetSlave) {
    if (state.stTime.lTOSource != 0 && state.nSourceTimeout <= 0) SetAlarm(stAlarm, ALARM_SOURCE_TIMEOUT);
    if (sample) {
      state.llLastGoodSlave = now;
      ClearAlarm(stAlarm, ALARM_SLAVE_OFFSET);
      ClearAlarm(stAlarm, ALARM_SOURCE_TIMEOUT);
      state.nSlaveFailCount = 0;
    }
    return;
  }
  // Too big phase-only and plain NTP samples end here: they are neither logged nor counted.
  if (work.byType != SAMPLE_TYPE_FULL && work.byType != SAMPLE_TYPE_NTP_BACKUP) return;
  PrintLogMsg(LOG_TYPE_INFO, "P_Time: Slave Offset too big full");
  ++state.nSlaveFailCount;
  if (state.nSlaveFailCount > SLAVE_FAIL_COUNT && now - state.llLastGoodSlave > SLAVE_FAIL_SPAN) {
    SetAlarm(stAlarm, ALARM_SLAVE_OFFSET);
  }
}
