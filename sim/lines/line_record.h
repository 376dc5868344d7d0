// The state of the two simulated clock lines: the clocks on each line, what
// the driver is doing on it and what the clocks have taken from it. One
// record per line in the file "lines" of the board's folder (line_file.h),
// shared by the processes of the device: fixed-width fields and explicit
// padding, as 32- and 64-bit programs share it. Instants are the world's
// true time in ns (TrueNow).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/lines/krl_cells.h"
#include "sim/lines/krl_message.h"

namespace sim {

constexpr int kClockLines = 2;
constexpr int kMaxLineClocks = 64;
constexpr int kLineSignalSlots = 40;  // signal functions of two minutes
constexpr int kDcfLinePulses = 200;   // over three minutes of DCF pulses
constexpr int kChannelBytes = 8;

enum class LineClockKind : uint8_t { kNone = 0, kKrl = 1, kImpulse = 2, kDcf = 3 };
enum class LineWiring : uint8_t { kOk = 0, kShort = 1, kOpen = 2 };
// kKrl: telegram cycles run; kPulse: an impulse or DCF pulse is started
// (or armed for the next second mark) and not yet ended.
enum class LineDrive : uint8_t { kIdle = 0, kKrl = 1, kPulse = 2 };

struct ImpulseHands {
  int32_t half_s;    // position on the dial in half seconds
  uint8_t polarity;  // of the last impulse that moved the hands
  uint8_t reserved[3];
};
static_assert(sizeof(ImpulseHands) == 8, "fixed layout");

struct QueuedTelegram {
  int64_t cycle;  // the cycle that sends it
  uint8_t cells[kKrlCellBytes];
  uint8_t used;
  uint8_t reserved[2];
};
static_assert(sizeof(QueuedTelegram) == 24, "fixed layout");

struct SignalSlot {
  int64_t start_ns;  // the minute's start at which the channel goes on
  uint8_t channel;   // 1..64
  uint8_t seconds;
  uint8_t used;
  uint8_t reserved[5];
};
static_assert(sizeof(SignalSlot) == 16, "fixed layout");

struct LinePulse {
  int64_t start_ns;
  uint16_t length_ms;
  uint8_t reserved[6];
};
static_assert(sizeof(LinePulse) == 16, "fixed layout");

struct LineRecord {
  // The clocks on the line (orbsim line).
  uint32_t clock_count;
  uint8_t kind;    // LineClockKind
  uint8_t wiring;  // LineWiring
  uint16_t step_half_s;  // impulse clocks: step in half seconds (15 for 7.5 s)
  uint32_t dial_s;       // impulse clocks: dial cycle
  uint32_t reserved0;

  // The driver.
  uint8_t drive;           // LineDrive
  uint8_t limit_param;     // parameter of the last start: limit / 7 (KRL) or / 10 mA
  uint8_t pulse_polarity;  // of the started impulse
  uint8_t reserved1[5];
  int64_t krl_on_ns;       // switch-on instant: cycle 0 begins
  int64_t pulse_start_ns;  // start of the impulse or DCF pulse (may lie ahead)
  int64_t pulse_mark_s;    // the device second whose mark starts it (0: started at once)
  QueuedTelegram queue[2];

  // KRL clocks: what they show and what they took.
  int64_t time_local_ns;  // the time message's local time ...
  int64_t time_taken_ns;  // ... shown from this instant on, running on
  uint8_t has_time;
  uint8_t last_kind;  // KrlKind of the last good telegram, kUnknown before
  uint8_t config[2];  // clock configuration bytes 2 and 3
  uint8_t channels_pending_mask;  // bit n: byte n of the coming set arrived
  uint8_t reserved2[3];
  uint8_t channels[kChannelBytes];          // channel c = bit (c-1)%8 of byte (c-1)/8
  uint8_t channels_pending[kChannelBytes];  // the set for the coming minute
  int64_t channels_apply_ns;                // and when it takes over
  SignalSlot signals[kLineSignalSlots];
  int8_t zones[4][6];  // world time Z0-Z5 of groups 0-3
  uint32_t kind_counts[kKrlKinds];
  uint32_t bad_telegrams;
  uint32_t reserved3;

  // Impulse clocks.
  ImpulseHands hands[kMaxLineClocks];
  uint32_t impulses;    // impulses long enough to move hands
  uint32_t lost;        // impulses a clock lost (same polarity twice), over all clocks
  uint32_t too_short;   // impulses shorter than kMinImpulseNs
  uint32_t reserved4;

  // DCF clocks: the pulses they received, a ring.
  uint64_t pulse_total;
  LinePulse pulses[kDcfLinePulses];
};
static_assert(sizeof(LineRecord) == 4584, "fixed layout");

constexpr int64_t kKrlCellNs = 20000000;
constexpr int64_t kKrlCycleNs = kKrlCells * kKrlCellNs;  // 1.98 s
constexpr int64_t kMinImpulseNs = 100000000;             // shorter ones move no hands

}  // namespace sim
