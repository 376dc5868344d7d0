/*
 * Models a battery-backed real-time clock whose time is a linear function of true time: a base
 * reading, the true time it was taken and a drift rate, stored with the chip's flags in a board
 * state record. RtcSlave turns that state into BCD clock registers on each read and folds register
 * writes back into it, keeping a register pointer per object. The board-side setters rebase or
 * overwrite the same record. Prepare must run before any use, so that an untouched board starts at
 * host time. Readings add the world placement, which the stored base leaves out.
 */
#include "sim/board/rtc.h"

#include <time.h>

#include "sim/clock/clock_state.h"
#include "sim/board/board_state.h"
#include "sim/world/world.h"

namespace sim {

namespace {

const char kRtcState[] = "rtc.state";
constexpr int64_t kMaxDriftPpb = 100000000;  // 10 %
constexpr size_t kClockRegisters = 8;

struct RtcState {
  int64_t base_rtc_ns = 0;   // RTC time at base_host_ns
  int64_t base_host_ns = 0;  // true time (TrueNow)
  // Extra nanoseconds per second of true time, positive to run fast, applied through DriftedSpan.
  int64_t drift_ppb = 0;
  // Stays zero until Prepare fills the base fields, so an all-zero record counts as never set.
  uint8_t initialised = 0;
  uint8_t stopped = 0;
  uint8_t stalled = 0;
  uint8_t osc_fail = 0;
  uint8_t control = 0;
  uint8_t day_of_week = 0;
  uint8_t reserved[2] = {};
};

// Two-digit packing: 59 gives 0x59, and values of 100 and above do not fit.
uint8_t ToBcd(int value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }
int FromBcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

bool Running(const RtcState& s) { return !s.stopped && !s.stalled; }

int64_t RtcNanos(const RtcState& s, int64_t host_ns) {
  // A stopped or stalled clock shows its reading frozen at the base.
  if (!Running(s)) return s.base_rtc_ns;
  return s.base_rtc_ns + DriftedSpan(host_ns - s.base_host_ns, s.drift_ppb);
}

// What the chip shows: its count moves with the world's placement, as the
// device clock does (base_rtc_ns is kept without it).
int64_t RtcReading(const RtcState& s, int64_t host_ns) { return RtcNanos(s, host_ns) + WorldPlacement(); }

// A board whose clock was never touched runs on host time.
void Prepare(RtcState& s, int64_t host_ns) {
  if (s.initialised) return;
  s.base_rtc_ns = host_ns;
  s.base_host_ns = host_ns;
  s.initialised = 1;
}

void Rebase(RtcState& s, int64_t host_ns) {
  // The reading so far becomes the new base, so a later change of drift or stop state affects only
  // time from now on.
  s.base_rtc_ns = RtcNanos(s, host_ns);
  s.base_host_ns = host_ns;
}

void EncodeRegisters(const RtcState& s, int64_t rtc_ns, uint8_t regs[kClockRegisters]) {
  EncodeRtcTime(rtc_ns, regs);
  // Bit 7 of the seconds shows the stop flag, and bit 7 of the minutes shows the oscillator-fail
  // flag.
  if (s.stopped) regs[0] |= 0x80;
  if (s.osc_fail) regs[1] |= 0x80;
  regs[3] = s.day_of_week;
  regs[7] = s.control;
}

// A write of clock registers: regs holds the registers after the write,
// touched marks the written ones.
void ApplyWrite(RtcState& s, const uint8_t regs[kClockRegisters], const bool touched[kClockRegisters],
                int64_t host_ns) {
  if (touched[0]) {
    bool stop = (regs[0] & 0x80) != 0;
    if (stop && !s.stopped) {
      s.stopped = 1;
      s.osc_fail = 1;
    } else if (!stop && s.stopped) {
      // Setting and clearing ST restarts the oscillator, also a stalled one.
      s.stopped = 0;
      s.stalled = 0;
      s.osc_fail = 0;
    }
  }
  bool time_written = false;
  // Any of registers 0..6 counts, so writing only the minutes rewrites the whole time, using the
  // current values of the other registers.
  for (size_t reg = 0; reg < 7; ++reg) time_written = time_written || touched[reg];
  if (time_written) {
    // Writing the time restarts the divider: the new second begins now.
    s.base_rtc_ns = DecodeRtcTime(regs) * kNsPerSec - WorldPlacement();
    s.base_host_ns = host_ns;
    s.day_of_week = regs[3];
  }
  // Clearing the fail flag works only on a running clock, so a stopped or stalled chip keeps the
  // flag; this check comes after the ST handling, which may just have restarted the clock.
  if (touched[1] && (regs[1] & 0x80) == 0 && Running(s)) s.osc_fail = 0;
  if (touched[7]) s.control = regs[7];
}

class RtcSlave : public I2cSlave {
 public:
  explicit RtcSlave(const Board& board) : board_(board) {}

  bool Write(const uint8_t* data, size_t n) override {
    if (n == 0) return true;
    // The pointer wraps at kRtcRegisterCount, which may exceed the eight clock registers.
    pointer_ = data[0] % kRtcRegisterCount;
    if (n == 1) return true;
    LockedState<RtcState> state(board_, kRtcState);
    if (!state.ok()) return false;
    int64_t now = TrueNow();
    Prepare(*state, now);
    uint8_t regs[kClockRegisters];
    // Starting from the current registers lets a partial write keep each byte it does not touch.
    EncodeRegisters(*state, RtcReading(*state, now), regs);
    bool touched[kClockRegisters] = {};
    for (size_t i = 1; i < n; ++i) {
      // Bytes aimed beyond the clock registers are acknowledged and dropped.
      if (pointer_ < kClockRegisters) {
        regs[pointer_] = data[i];
        touched[pointer_] = true;
      }
      pointer_ = (pointer_ + 1) % kRtcRegisterCount;
    }
    ApplyWrite(*state, regs, touched, now);
    return true;
  }

  bool Read(uint8_t* data, size_t n) override {
    // This is a copy, so Prepare here stores nothing, and an untouched board keeps reading host
    // time until something writes.
    RtcState state = ReadState<RtcState>(board_, kRtcState);
    int64_t now = TrueNow();
    Prepare(state, now);
    uint8_t regs[kClockRegisters];
    EncodeRegisters(state, RtcReading(state, now), regs);
    for (size_t i = 0; i < n; ++i) {
      data[i] = pointer_ < kClockRegisters ? regs[pointer_] : 0;
      pointer_ = (pointer_ + 1) % kRtcRegisterCount;
    }
    return true;
  }

 private:
  Board board_;
  size_t pointer_ = 0;
};

}  // namespace

// Example: 2.5 s elapsed at 1000 ppb gives 2 × 1000 ns from the whole seconds plus 500 ns from the
// remaining half second, 2500 ns extra in all.
int64_t DriftedSpan(int64_t elapsed_ns, int64_t drift_ppb) {
  // In two parts, so that no product leaves 64 bits.
  return elapsed_ns + (elapsed_ns / kNsPerSec) * drift_ppb + (elapsed_ns % kNsPerSec) * drift_ppb / kNsPerSec;
}

void EncodeRtcTime(int64_t rtc_ns, uint8_t regs[7]) {
  time_t t = static_cast<time_t>(FloorDiv(rtc_ns, kNsPerSec));
  tm fields{};
  gmtime_r(&t, &fields);
  regs[0] = ToBcd(fields.tm_sec);
  regs[1] = ToBcd(fields.tm_min);
  regs[2] = ToBcd(fields.tm_hour);
  // The weekday is left 0 here; EncodeRegisters fills it from the stored value.
  regs[3] = 0;
  regs[4] = ToBcd(fields.tm_mday);
  regs[5] = ToBcd(fields.tm_mon + 1);
  // Two-digit year of the century: 2024 gives 24, and thanks to the double modulo 1999 gives 99.
  regs[6] = ToBcd(((fields.tm_year + 1900 - 2000) % 100 + 100) % 100);
}

int64_t DecodeRtcTime(const uint8_t regs[7]) {
  tm fields{};
  // The masks drop the flag bits before the BCD decode, and the year is taken as 2000 plus the
  // register value.
  fields.tm_sec = FromBcd(regs[0] & 0x7F);
  fields.tm_min = FromBcd(regs[1] & 0x7F);
  fields.tm_hour = FromBcd(regs[2] & 0x3F);
  fields.tm_mday = FromBcd(regs[4] & 0x3F);
  fields.tm_mon = FromBcd(regs[5] & 0x1F) - 1;
  fields.tm_year = 100 + FromBcd(regs[6]);
  // The result is in seconds since the epoch in UTC, which callers scale to nanoseconds.
  return static_cast<int64_t>(timegm(&fields));
}

RtcStatus ReadRtcStatus(const Board& board) {
  RtcState state = ReadState<RtcState>(board, kRtcState);
  int64_t now = TrueNow();
  Prepare(state, now);
  int64_t rtc_ns = RtcReading(state, now);
  RtcStatus status;
  status.seconds = FloorDiv(rtc_ns, kNsPerSec);
  status.nanoseconds = static_cast<int32_t>(rtc_ns - status.seconds * kNsPerSec);
  status.stopped = state.stopped != 0;
  status.stalled = state.stalled != 0;
  status.osc_fail = state.osc_fail != 0;
  status.control = state.control;
  status.drift_ppb = state.drift_ppb;
  return status;
}

void SetRtcTime(const Board& board, int64_t seconds, int32_t nanoseconds) {
  LockedState<RtcState> state(board, kRtcState);
  int64_t now = TrueNow();
  Prepare(*state, now);
  // The placement is taken off so that RtcReading shows exactly the given time, and drift counts
  // from now.
  state->base_rtc_ns = seconds * kNsPerSec + nanoseconds - WorldPlacement();
  state->base_host_ns = now;
}

void SetRtcDriftPpb(const Board& board, int64_t drift_ppb) {
  LockedState<RtcState> state(board, kRtcState);
  int64_t now = TrueNow();
  Prepare(*state, now);
  Rebase(*state, now);
  // The drift is clamped to ±10 %, so a request of 200000000 ppb becomes 100000000.
  if (drift_ppb > kMaxDriftPpb) drift_ppb = kMaxDriftPpb;
  if (drift_ppb < -kMaxDriftPpb) drift_ppb = -kMaxDriftPpb;
  state->drift_ppb = drift_ppb;
}

void SetRtcOscillatorFail(const Board& board, bool stall) {
  LockedState<RtcState> state(board, kRtcState);
  int64_t now = TrueNow();
  Prepare(*state, now);
  // Rebasing first freezes a stall at the present reading rather than at the old base.
  Rebase(*state, now);
  state->osc_fail = 1;
  if (stall) state->stalled = 1;
}

void SetRtcCalibration(const Board& board, uint8_t calibration) {
  LockedState<RtcState> state(board, kRtcState);
  Prepare(*state, TrueNow());
  // The top two control bits stay and the low six take the calibration, so control 0xC5 with 0x12
  // becomes 0xD2.
  state->control = static_cast<uint8_t>((state->control & 0xC0) | (calibration & 0x3F));
}

std::unique_ptr<I2cSlave> MakeRtcSlave(const Board& board) {
  return std::make_unique<RtcSlave>(board);
}

}  // namespace sim
