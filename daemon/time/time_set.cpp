/*
 * Loads the time settings and carries out the steps that happen outside the per-second samples.
 * Each step splits its offset into whole seconds, applied through CorrectSystemTime, and a
 * nanosecond remainder. The remainder is posted with offset seconds 0, since those seconds are
 * already applied; a failed correction posts nothing. The first-time functions differ only in
 * where the offset, stratum and source code come from.
 */
#include "daemon/time/time_set.h"

#include <sys/time.h>

#include <limits>

#include "daemon/config/config_handover.h"
#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/correct_time.h"
#include "daemon/time/quartz_param.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_leap.h"
#include "daemon/time/time_ntp.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

// tv_sec may be wider than 32 bits; a difference of 3,000,000,000 s becomes 2147483647 instead of
// wrapping.
int32_t ClampToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

void LoadTimeSettings(tstTimeState& state) {
  GetTimeParam(&state.stTime);
  GetNTPParam(&state.stNTP);
  tstStateConfig red{};
  GetStateParam(&red);
  state.lOffsetSlave = red.lOffsetSlave;
  // A missing quartz file is only logged; the leap and FPGA settings are still applied from the
  // settings just read.
  if (LoadQuartzConfig(state.stTime.byCoreType) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time: No core config file");
  }
  SetLeapSettings(state.stTime.byLeapMode, state.stTime.lLeapDate);
  WriteFPGAControl(state.stTime.bySourceType == SOURCE_EXTERNAL ? FPGA_CONTROL_EXTERNAL : 0);
}

int SourceTimeoutSeconds(const tstTimeConfig& time) {
  constexpr uint32_t kSecondsPerMinute = 60;
  // 35791394 minutes is the most whose product with 60 still fits in a positive int; lTOSource 5,
  // for example, gives 300 s.
  constexpr uint32_t kMaxMinutes = 0x7fffffff / kSecondsPerMinute;
  return static_cast<int>((time.lTOSource > kMaxMinutes ? kMaxMinutes : time.lTOSource) * kSecondsPerMinute);
}

int64_t SystemSeconds() {
  timeval now{};
  plat::GetTimeOfDay(&now);
  return static_cast<int64_t>(now.tv_sec);
}

bool StepAndPost(int64_t offsetNs, uint8_t stratum, uint8_t source, uint8_t type) {
  const tstSplitOffset split = SplitNearest(offsetNs);
  const int32_t ns = CorrectSystemTime(split.lSeconds, split.lNs);
  if (ns == CORRECT_TIME_FAILED) return false;
  PostTimeSample(0, ns, stratum, source, type);
  return true;
}

void ApplyManualTime(tstTimeState& state) {
  ClearAlarm(stAlarm, ALARM_NO_VALID_TIME);
  const timeval diff = stManualTimeDiff.Get();
  // Microseconds times 1000 give the nanosecond part. The state still moves on and the NTP query
  // counter restarts even when the correction failed.
  const int32_t ns = CorrectSystemTime(ClampToInt32(diff.tv_sec), static_cast<int32_t>(diff.tv_usec * NS_PER_US));
  if (ns != CORRECT_TIME_FAILED) PostTimeSample(0, ns, STRATUM_REFERENCE, SOURCE_HAND, SAMPLE_TYPE_FULL);
  state.nNTPQueryCounter = TIME_NTP_QUERY_COUNT;
  state.nState = TIME_AFTER_STEP;
}

bool FirstTimeFromInput(tstTimeState& state, eDCFInput input, uint8_t source) {
  tstDCFRecord record;
  if (!ReadDCFRecord(input, &record)) return false;
  int32_t offsetS = 0;
  int32_t offsetNs = 0;
  uint8_t stratum = STRATUM_REFERENCE;
  // A partner record carries the partner's stratum and no source offset; a receiver record uses
  // the configured source offset and the reference stratum 0.
  if (input == DCF_INPUT_LINK) {
    PublishLinkRecord(record);
    stratum = byStratumLink.load(std::memory_order_relaxed);
  } else {
    PublishReceiverRecord(record);
    offsetS = state.stTime.lSourceOffset_s;
    offsetNs = state.stTime.lSourceOffset_ns;
  }
  return StepAndPost(RecordOffsetNs(record, offsetS, offsetNs), stratum, source, SAMPLE_TYPE_FULL);
}

bool FirstTimeFromNTP(tstTimeState& state) {
  // Tries at most NTP_SERVER_COUNT slots starting at nNextNTPServer and skips empty addresses. The
  // index moves past each slot tried, so the next call starts after the server used. If every slot
  // is empty, no server is set, but a sample is still requested.
  for (int tried = 0; tried < NTP_SERVER_COUNT; ++tried) {
    const tstServerEntry& server = state.stNTP.astServer[state.nNextNTPServer];
    state.nNextNTPServer = (state.nNextNTPServer + 1) % NTP_SERVER_COUNT;
    if (server.szAddress[0] == '\0') continue;
    SetFirstTimeNTP(server.szAddress);
    break;
  }
  tstNTPSample sample;
  if (GetNTPSample(&sample) != 0) return false;
  byNtpReach.store(sample.byReach, std::memory_order_relaxed);
  // Example: -1 s and 250000 µs give -750000000 ns.
  const int64_t offset = static_cast<int64_t>(sample.lOffsetS) * NS_PER_S + sample.lOffsetUs * NS_PER_US;
  return StepAndPost(offset, sample.byStratum, SOURCE_NTP, SAMPLE_TYPE_NTP_BACKUP);
}
