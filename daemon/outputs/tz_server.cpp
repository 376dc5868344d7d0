// The state machine of the time-zone server.
#include "daemon/outputs/tz_server.h"

#include <algorithm>
#include <cstring>

#include "daemon/core/daemon_state.h"
#include "src/orblog/orb_log.h"

namespace {

// Delays in milliseconds. kFirstDatagramMs is the wait after the multicast socket opens, and
// kMinSendGapMs is the pause taken when an interval of 0 leaves no wait.
constexpr int64_t kConfigWaitMs = 500;
constexpr int64_t kRetryMs = 1000;
constexpr int64_t kMaxStepMs = 1000;
constexpr int64_t kIdleLongMs = 1000;  // mode 1: 999999 µs
constexpr int64_t kIdleMs = 500;
constexpr int64_t kPollMs = 100;
constexpr int64_t kAfterAnswerMs = 10;
constexpr int64_t kFirstDatagramMs = 1000;
constexpr int64_t kMinSendGapMs = 10;

// The configuration gives seconds. byTOEntry 2 and lTOTable 60 give 2000 ms between datagrams and
// 60000 ms between cycles.
void TakeConfiguredIntervals(tstTZServerState& s) {
  s.lEntryMs = static_cast<int64_t>(s.stConfig.byTOEntry) * 1000;
  s.lCycleMs = static_cast<int64_t>(s.stConfig.lTOTable) * 1000;
}

// The mode is copied into s.byMode so that neutral mode can override it there while stConfig keeps
// the configured mode.
void ReadConfiguration(tstTZServerState& s, CTZServerEnv& env) {
  env.ReadConfig(&s.stConfig);
  s.byMode = s.stConfig.byMode;
}

// Sleeps until `due` in steps of at most a second; true when it is due.
bool WaitUntil(int64_t due, CTZServerEnv& env) {
  // Returns after at most one sleep, so the caller's step ends and the next step can check for
  // configuration changes. Example: with 2500 ms to go, it sleeps 1000, 1000 and 500 ms over three
  // calls, and returns true on the fourth.
  const int64_t now = env.MonotonicMs();
  if (now >= due) return true;
  env.SleepMs(std::min(due - now, kMaxStepMs));
  return false;
}

void StepStart(tstTZServerState& s, CTZServerEnv& env) {
  if (!env.ConfigLoaded()) {
    env.SleepMs(kConfigWaitMs);
    return;
  }
  ReadConfiguration(s, env);
  // Takes the change flag so that setup does not read the configuration just read a second time.
  env.TakeConfigChanged();
  s.nState = TZ_STATE_SETUP;
}

void OpenMulticastMode(tstTZServerState& s, CTZServerEnv& env) {
  if (env.OpenMulticast(s.stConfig) != 0) {
    env.SleepMs(kRetryMs);
    return;
  }
  // The first cycle starts a second after the socket opens.
  s.lNextDueMs = env.MonotonicMs() + kFirstDatagramMs;
  env.RequestNeutral();
  s.nState = TZ_STATE_WAIT_CYCLE;
}

void OpenRequestMode(tstTZServerState& s, CTZServerEnv& env) {
  if (env.OpenRequestSocket(static_cast<uint16_t>(s.stConfig.lMcastPort)) != 0) {
    env.Log(LOG_TYPE_ERROR, "P_TZServer: No socket!");
    env.SleepMs(kRetryMs);
    return;
  }
  s.nState = TZ_STATE_ANSWER;
}

void StepSetup(tstTZServerState& s, CTZServerEnv& env) {
  // Each change rereads the configuration and ends the step. A burst of changes is therefore
  // handled completely before any socket is opened.
  if (env.TakeConfigChanged()) {
    ReadConfiguration(s, env);
    env.RaiseConfigChanged(CFG_CHANGED_NTP);
    return;
  }
  // Pending neutral cycles switch to neutral mode with the neutral intervals. The next step then
  // opens multicast through the TZ_MODE_NEUTRAL case.
  if (env.NeutralPending() > 0 && s.byMode != TZ_MODE_NEUTRAL) {
    s.byMode = TZ_MODE_NEUTRAL;
    s.lEntryMs = TZ_NEUTRAL_ENTRY_MS;
    s.lCycleMs = TZ_NEUTRAL_CYCLE_MS;
    return;
  }
  switch (s.byMode) {
    case TZ_MODE_MULTICAST_2:
    case TZ_MODE_MULTICAST_3:
    case TZ_MODE_NEUTRAL:
      OpenMulticastMode(s, env);
      return;
    case TZ_MODE_REQUEST:
      OpenRequestMode(s, env);
      return;
    case TZ_MODE_IDLE_LONG:
      env.SleepMs(kIdleLongMs);
      return;
    // Unknown modes just sleep and stay in setup, where a configuration change can still move them
    // on.
    default:
      env.SleepMs(kIdleMs);
      return;
  }
}

void StepWaitCycle(tstTZServerState& s, CTZServerEnv& env) {
  // Only looks at the flag without taking it, so setup takes the change again and rereads the
  // configuration.
  if (env.ConfigChanged()) {
    env.SleepMs(kRetryMs);
    env.CloseMulticast();
    s.nState = TZ_STATE_SETUP;
    return;
  }
  s.bNeutralCycle = env.NeutralPending() > 0;
  // A neutral cycle starts at once, without waiting for lNextDueMs.
  if (!s.bNeutralCycle && !WaitUntil(s.lNextDueMs, env)) return;
  // The time is taken once per cycle, so every datagram of the cycle carries the same start time.
  s.lCycleStart = TZEpochSeconds(env.UtcSeconds());
  // Set at the cycle start, so that even a cycle that sends nothing spaces the next one lCycleMs
  // after it.
  s.lLastSentMs = env.MonotonicMs();
  if (s.bNeutralCycle) {
    s.lEntryMs = TZ_NEUTRAL_ENTRY_MS;
    s.lCycleMs = TZ_NEUTRAL_CYCLE_MS;
  }
  s.nSlot = 1;
  s.nState = TZ_STATE_SEND_CYCLE;
}

void EndCycle(tstTZServerState& s, CTZServerEnv& env) {
  const int64_t now = env.MonotonicMs();
  // The next cycle is due lCycleMs after the last datagram, but never in the past. With the last
  // datagram at 10000 and a cycle of 60000, it is due at 70000; with a cycle of 0 it is due now,
  // after a 10 ms pause.
  s.lNextDueMs = std::max(s.lLastSentMs + s.lCycleMs, now);
  // Cycle interval 0 with nothing to send: still a short pause per cycle.
  if (s.lNextDueMs <= now) env.SleepMs(kMinSendGapMs);
  // After a neutral cycle one is counted off. While more are pending the neutral intervals stay;
  // otherwise the configured ones return, and neutral mode raises a change so that setup rereads
  // the configured mode.
  if (s.bNeutralCycle) env.CountDownNeutral();
  if (env.NeutralPending() > 0) {
    s.lEntryMs = TZ_NEUTRAL_ENTRY_MS;
    s.lCycleMs = TZ_NEUTRAL_CYCLE_MS;
  } else {
    TakeConfiguredIntervals(s);
    if (s.byMode == TZ_MODE_NEUTRAL) env.RaiseConfigChanged(CFG_CHANGED_TZSERVER);
  }
  s.nState = TZ_STATE_WAIT_CYCLE;
}

void StepSendCycle(tstTZServerState& s, CTZServerEnv& env) {
  if (s.nSlot > TZ_SLOT_COUNT) {
    EndCycle(s, env);
    return;
  }
  // A neutral cycle uses season 0 for every slot in place of the configured season, and version 0.
  const unsigned season = s.bNeutralCycle ? 0 : s.stConfig.abyEntry[s.nSlot - 1];
  if (season == TZ_SLOT_UNUSED) {
    ++s.nSlot;
    return;
  }
  // The wait happens only for a slot that is in use; unused slots are skipped without waiting.
  if (!WaitUntil(s.lNextDueMs, env)) return;
  uint8_t datagram[TZ_DATAGRAM_LEN];
  const uint16_t version = s.bNeutralCycle ? 0 : env.SeasonTableVersion();
  if (!MakeTZDatagram(env, season, static_cast<uint8_t>(s.nSlot), env.MulticastGroupIPv4(), s.lCycleStart,
                      version, datagram)) {
    ++s.nSlot;
    return;
  }
  for (int interface_index = 0; interface_index < 2; ++interface_index) {
    // The same datagram goes out on both interfaces. A failure on either closes multicast and
    // returns to setup after a second.
    if (env.SendMulticast(interface_index, datagram, sizeof datagram) != 0) {
      env.SleepMs(kRetryMs);
      env.CloseMulticast();
      s.nState = TZ_STATE_SETUP;
      return;
    }
  }
  // The next datagram is timed from the scheduled time, not from the actual send. With a due time
  // of 5000 and an entry interval of 2000, the next is due at 7000 even when this one left at
  // 5300; if 7000 has already passed, it is due now.
  s.lLastSentMs = s.lNextDueMs;
  const int64_t now = env.MonotonicMs();
  s.lNextDueMs = std::max(s.lNextDueMs + s.lEntryMs, now);
  ++s.nSlot;
  // Entry interval 0: still a short pause between two datagrams.
  if (s.lNextDueMs <= now) env.SleepMs(kMinSendGapMs);
}

void StepAnswer(tstTZServerState& s, CTZServerEnv& env) {
  if (env.ConfigChanged()) {
    env.CloseRequestSocket();
    // Each configuration change raises the answer version. The uint16_t cast wraps it from 65535
    // to 0.
    s.wAnswerVersion = static_cast<uint16_t>(s.wAnswerVersion + 1);
    env.SleepMs(kRetryMs);
    s.nState = TZ_STATE_SETUP;
    return;
  }
  // Polls again after 10 ms when something was answered, and after 100 ms when nothing was.
  env.SleepMs(AnswerTZRequests(s, env) > 0 ? kAfterAnswerMs : kPollMs);
}

}  // namespace

// The subtraction is cut to 32 bits, so a time before SEASON_EPOCH comes out as a large value.
uint32_t TZEpochSeconds(int64_t utc_seconds) {
  return static_cast<uint32_t>(utc_seconds - static_cast<int64_t>(SEASON_EPOCH));
}

bool MakeTZDatagram(CTZServerEnv& env, unsigned season, uint8_t slot, uint32_t group, uint32_t time,
                    uint16_t version, uint8_t* out) {
  tstTZDatagramFields fields{};
  // Returns false for an unused slot or a failed lookup, and each caller then skips that slot.
  if (season == TZ_SLOT_UNUSED || env.GetSeasonEntry(season, &fields.stEntry) != 0) return false;
  fields.lGroupAddr = group;
  fields.lServerAddr = env.OwnIPv4Eth0();
  fields.lTime = time;
  fields.wVersion = version;
  fields.bySlot = slot;
  BuildTZEntryDatagram(fields, out);
  return true;
}

int AnswerTZRequests(tstTZServerState& s, CTZServerEnv& env) {
  int answered = 0;
  // Reads at least once per call, even when nRequestsPerPoll is 0 or negative, and stops at the
  // first read that brings nothing.
  for (int read = 0; read < std::max(1, s.nRequestsPerPoll); ++read) {
    tstTZRequest request{};
    if (!env.ReadRequest(&request)) break;
    // Requests with an invalid slot are skipped but still count as a read.
    if (request.nSlot < 1 || request.nSlot > TZ_SLOT_COUNT) continue;
    uint8_t datagram[TZ_DATAGRAM_LEN];
    // Bytes 24-27 of an answer: the device's time of the answer, as a
    // multicast cycle carries the time it started.
    if (!MakeTZDatagram(env, s.stConfig.abyEntry[request.nSlot - 1], static_cast<uint8_t>(request.nSlot),
                        request.lRequesterIPv4, TZEpochSeconds(env.UtcSeconds()), s.wAnswerVersion,
                        datagram)) {
      continue;
    }
    // Counted as answered whatever SendAnswer returns.
    env.SendAnswer(datagram, sizeof datagram);
    ++answered;
  }
  return answered;
}

void TZServerStep(tstTZServerState& s, CTZServerEnv& env) {
  switch (s.nState) {
    case TZ_STATE_START:
      StepStart(s, env);
      return;
    case TZ_STATE_SETUP:
      StepSetup(s, env);
      return;
    case TZ_STATE_WAIT_CYCLE:
      StepWaitCycle(s, env);
      return;
    case TZ_STATE_SEND_CYCLE:
      StepSendCycle(s, env);
      return;
    case TZ_STATE_ANSWER:
      StepAnswer(s, env);
      return;
    default:
      // Any unknown state falls back to setup.
      s.nState = TZ_STATE_SETUP;
      return;
  }
}
