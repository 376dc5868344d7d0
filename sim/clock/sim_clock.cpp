// The device clock: system time of the simulated board derived from the
// world's true time through the shared clock state.
#include "sim/clock/sim_clock.h"

#include <cerrno>

#include "sim/board/fpga_outputs.h"
#include "sim/world/utc_scale.h"

namespace sim {
namespace {

constexpr int64_t kNsPerUs = 1000;
// adjtime(2) refuses offsets it cannot hold in microseconds of an int.
constexpr int64_t kMaxAdjustSec = 2147483647 / 1000000 - 1;

void ToTimespec(int64_t ns, timespec* ts) {
  int64_t secs = FloorDiv(ns, kNsPerSec);
  ts->tv_sec = static_cast<time_t>(secs);
  ts->tv_nsec = static_cast<long>(ns - secs * kNsPerSec);
}

}  // namespace

SimClock::SimClock(const Board& board)
    : board_(board), state_(board.StatePath(kClockFile)), world_(board.StatePath(kWorldFile)) {}

ClockParams SimClock::ParamsFor(int64_t true_ns) {
  ClockParams params = state_.Load();
  if (!WantsCheckpoint(params, true_ns)) return params;
  state_.Update([true_ns](ClockParams& p) {
    if (WantsCheckpoint(p, true_ns)) p = Rebase(p, true_ns);
  });
  return state_.Load();
}

void SimClock::Change(const std::function<void(ClockParams&)>& change) {
  int64_t now = world_.TrueNow();
  // The FPGA's second marks up to now follow the clock as it was.
  EmitFpgaMarksThen(board_, now, [&] {
    state_.Update([&](ClockParams& params) {
      params = Rebase(params, now);
      change(params);
    });
  });
}

int64_t SimClock::NowNs() {
  int64_t now = world_.TrueNow();
  return DeviceTimeAt(ParamsFor(now), now) + world_.Load().placement_ns;
}

void SimClock::Now(timespec* ts) { ToTimespec(NowNs(), ts); }

int SimClock::Set(const timespec& ts) {
  if (ts.tv_nsec < 0 || ts.tv_nsec >= kNsPerSec) {
    errno = EINVAL;
    return -1;
  }
  int64_t target = static_cast<int64_t>(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
  int64_t placement = world_.Load().placement_ns;
  Change([target, placement](ClockParams& params) {
    params.ref_dev_ns = target - placement;
    params.ref_dev_atto = 0;
  });
  return 0;
}

int SimClock::Step(int64_t delta_ns) {
  Change([delta_ns](ClockParams& params) { params.ref_dev_ns += delta_ns; });
  return 0;
}

int SimClock::AdjTime(const timeval* delta, timeval* olddelta) {
  if (delta != nullptr && (delta->tv_sec > kMaxAdjustSec || delta->tv_sec < -kMaxAdjustSec)) {
    errno = EINVAL;
    return -1;
  }
  int64_t remaining = 0;
  Change([delta, &remaining](ClockParams& params) {
    remaining = params.slew_ns;
    if (delta != nullptr) {
      params.slew_ns = (static_cast<int64_t>(delta->tv_sec) * 1000000 + delta->tv_usec) * kNsPerUs;
    }
  });
  if (olddelta != nullptr) {
    // Both parts carry the sign, as the C library reports it.
    int64_t us = remaining / kNsPerUs;
    olddelta->tv_sec = static_cast<time_t>(us / 1000000);
    olddelta->tv_usec = static_cast<suseconds_t>(us % 1000000);
  }
  return 0;
}

// True time never jumps and runs at the world's speed.
void SimClock::Monotonic(timespec* ts) { ToTimespec(world_.TrueNow(), ts); }

void SimClock::SleepFor(int64_t ns) {
  // A span: a step of the device clock meanwhile does not stretch it.
  SleepTrue(TrueSpanOf(state_.Load(), ns));
}

void SimClock::SleepUntilInSecond(int64_t position_ns) {
  position_ns %= kNsPerSec;
  if (position_ns < 0) position_ns += kNsPerSec;
  int64_t now = NowNs();
  int64_t wait = position_ns - (now - FloorDiv(now, kNsPerSec) * kNsPerSec);
  if (wait <= 0) wait += kNsPerSec;
  int64_t target = now + wait;
  for (;;) {
    const int64_t before = wait;
    SleepTrue(TrueSpanOf(state_.Load(), wait));
    wait = target - NowNs();
    // Reached, or the clock was stepped meanwhile: as the board's kernel
    // sleeps a span, a step back (a leap second inserted) does not stretch
    // the wait; only what a change of the clock's rate left over is waited.
    if (wait <= 0 || wait >= before) return;
  }
}

void SimClock::SetFrequencyPpb(int64_t ppb) { SetFrequency(ppb * kFreqPerPpb); }

void SimClock::SetFrequency(int64_t freq) {
  Change([freq](ClockParams& params) { params.set_freq = freq; });
}

void SimClock::SetOffsetFromTrue(int64_t offset_ns) {
  Change([offset_ns](ClockParams& params) {
    params.ref_dev_ns = params.ref_true_ns + offset_ns;
    params.ref_dev_atto = 0;
  });
}

void SimClock::SetOscillator(const OscModel& model) {
  Change([&model](ClockParams& params) { params.osc = model; });
}

ClockReading SimClock::Read() {
  ClockReading reading;
  reading.true_ns = world_.TrueNow();
  reading.params = ParamsFor(reading.true_ns);
  WorldParams world = world_.Load();
  reading.device_ns = DeviceTimeAt(reading.params, reading.true_ns) + world.placement_ns;
  reading.utc_ns = UtcOfScale(world.leaps, world.leap_count, reading.true_ns + world.placement_ns);
  reading.slew_remaining_ns =
      reading.params.slew_ns - SlewAppliedAt(reading.params, reading.true_ns);
  reading.frequency = FrequencyAt(reading.params, reading.true_ns);
  return reading;
}

}  // namespace sim
