/*
 * Applies KRL telegrams to a line's clock state and answers what the clocks show. TakeKrlTelegram
 * first advances the line to the telegram's instant, then validates and interprets the cells and
 * updates time, configuration, world zones, a pending channel set or signal slots. A pending set
 * and each signal carry the instant they start. AdvanceKrlClocks commits or expires them in the
 * record, and KrlChannelsOn works out the same channels on a copy.
 */
#include "sim/lines/krl_clocks.h"

#include "sim/clock/clock_state.h"

namespace sim {
namespace {

constexpr int64_t kMinuteNs = 60 * kNsPerSec;
constexpr uint8_t kSwitchOn = 192;
constexpr uint8_t kMaxSignalSeconds = 59;

void SetChannel(uint8_t (&channels)[kChannelBytes], int channel, bool on) {
  // Channel c is 1-based: channel 9 is bit 0 of byte 1.
  const int byte = (channel - 1) / 8;
  const uint8_t mask = static_cast<uint8_t>(1u << ((channel - 1) % 8));
  channels[byte] = static_cast<uint8_t>(on ? channels[byte] | mask : channels[byte] & ~mask);
}

// The instant of the clocks' next minute after `at`.
int64_t NextMinute(const LineRecord& line, int64_t at) {
  int64_t shown = 0;
  if (!KrlShownNs(line, at, &shown)) return at;
  // Adds what is left of the shown minute: a display at 12:00:45.5 gives at + 14.5 s. Without a
  // time the next minute is at itself, so sets and signals start at once.
  return at + kMinuteNs - (shown - FloorDiv(shown, kMinuteNs) * kMinuteNs);
}

void ForgetSignals(LineRecord& line, int channel) {
  for (SignalSlot& slot : line.signals) {
    // A switch command cancels any signal still set for its channel.
    if (slot.used && slot.channel == channel) slot.used = 0;
  }
}

void AddSignal(LineRecord& line, int channel, uint8_t seconds, int64_t start) {
  SignalSlot* target = nullptr;
  for (SignalSlot& slot : line.signals) {
    // A slot with the same channel and start wins over any free one, because the search stops
    // here.
    if (slot.used && slot.channel == channel && slot.start_ns == start) {
      target = &slot;  // the table is sent twice
      break;
    }
    // Keeps the first free slot but goes on looking for a matching one.
    if (!slot.used && target == nullptr) target = &slot;
  }
  if (target == nullptr) {  // full: the oldest goes
    // With no free slot, the one with the earliest start is replaced.
    target = &line.signals[0];
    for (SignalSlot& slot : line.signals) {
      if (slot.start_ns < target->start_ns) target = &slot;
    }
  }
  *target = SignalSlot{};
  target->start_ns = start;
  target->channel = static_cast<uint8_t>(channel);
  target->seconds = seconds;
  target->used = 1;
}

void TakeChannelState(LineRecord& line, const KrlMessage& msg, int64_t at) {
  const int64_t apply = NextMinute(line, at);
  // Halves aimed at another minute are dropped, so halves of two minutes never mix. Half 0 sets
  // mask bits 0-3 and half 1 sets bits 4-7.
  if (line.channels_pending_mask != 0 && line.channels_apply_ns != apply) line.channels_pending_mask = 0;
  for (int i = 0; i < 4; ++i) {
    const int byte = msg.channel_half * 4 + i;
    line.channels_pending[byte] = msg.channel_bytes[i];
    line.channels_pending_mask = static_cast<uint8_t>(line.channels_pending_mask | 1u << byte);
  }
  line.channels_apply_ns = apply;
  AdvanceKrlClocks(line, at);  // a clock without time takes it at once
}

void TakeCommands(LineRecord& line, const KrlMessage& msg, int64_t at) {
  for (const auto& pair : msg.pairs) {
    const int channel = KrlChannel(pair[0]);
    if (channel == 0) continue;
    if (msg.kind == KrlKind::kSwitch) {
      // Values below 128 are ignored; 192 switches on, and any other value from 128 up switches
      // off.
      if (pair[1] < 128) continue;
      SetChannel(line.channels, channel, pair[1] == kSwitchOn);
      ForgetSignals(line, channel);
    } else if (pair[1] >= 1 && pair[1] <= kMaxSignalSeconds) {
      AddSignal(line, channel, pair[1], NextMinute(line, at));
    }
  }
}

}  // namespace

void TakeKrlTelegram(LineRecord& line, const uint8_t (&cells)[kKrlCellBytes], int64_t at) {
  // Advancing first lets a set due by now take over before this telegram can replace the pending
  // one.
  AdvanceKrlClocks(line, at);
  uint8_t bytes[kKrlMessageSize];
  if (ReadKrlCells(cells, bytes) != KrlCellFault::kNone) {
    ++line.bad_telegrams;
    return;
  }
  const KrlMessage msg = InterpretKrlMessage(bytes);
  // Counts only telegrams whose cells passed every check.
  ++line.kind_counts[static_cast<int>(msg.kind)];
  line.last_kind = static_cast<uint8_t>(msg.kind);
  switch (msg.kind) {
    case KrlKind::kTime:
      line.time_local_ns = KrlTimeNs(msg.time);
      // at is the end of the telegram's cycle, the instant the clock took the time.
      line.time_taken_ns = at;
      line.has_time = 1;
      break;
    case KrlKind::kNoTime:
      line.has_time = 0;
      break;
    case KrlKind::kConfig:
      line.config[0] = msg.config[0];
      line.config[1] = msg.config[1];
      break;
    case KrlKind::kWorldTime:
      for (int i = 0; i < 6; ++i) line.zones[msg.world_group][i] = msg.zones[i];
      break;
    case KrlKind::kChannelState:
      TakeChannelState(line, msg, at);
      break;
    case KrlKind::kSwitch:
    case KrlKind::kSignal:
      TakeCommands(line, msg, at);
      break;
    case KrlKind::kUnknown:
      break;
  }
}

void AdvanceKrlClocks(LineRecord& line, int64_t now) {
  if (line.channels_pending_mask != 0 && line.channels_apply_ns <= now) {
    for (int byte = 0; byte < kChannelBytes; ++byte) {
      if (line.channels_pending_mask & (1u << byte)) line.channels[byte] = line.channels_pending[byte];
    }
    line.channels_pending_mask = 0;
  }
  for (SignalSlot& slot : line.signals) {
    // A signal slot is freed once its minute is over.
    if (slot.used && slot.start_ns + kMinuteNs <= now) slot.used = 0;
  }
}

bool KrlShownNs(const LineRecord& line, int64_t now, int64_t* local_ns) {
  if (!line.has_time) return false;
  *local_ns = line.time_local_ns + (now - line.time_taken_ns);
  return true;
}

void KrlChannelsOn(const LineRecord& line, int64_t now, uint8_t (&channels)[kChannelBytes]) {
  for (int i = 0; i < kChannelBytes; ++i) channels[i] = line.channels[i];
  // Applies the same commit rule as AdvanceKrlClocks, so the answer is right even when the record
  // has not been advanced.
  if (line.channels_pending_mask != 0 && line.channels_apply_ns <= now) {
    for (int byte = 0; byte < kChannelBytes; ++byte) {
      if (line.channels_pending_mask & (1u << byte)) channels[byte] = line.channels_pending[byte];
    }
  }
  for (const SignalSlot& slot : line.signals) {
    // Within the signal's minute the channel is on for its first seconds and then off, overriding
    // the set. With 20 s it is on for [start, start+20 s) and off until start+60 s.
    if (!slot.used || now < slot.start_ns || now >= slot.start_ns + kMinuteNs) continue;
    SetChannel(channels, slot.channel, now < slot.start_ns + int64_t{slot.seconds} * kNsPerSec);
  }
}

}  // namespace sim
