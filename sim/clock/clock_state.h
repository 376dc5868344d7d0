// The state of the device clock of a device root: a small file in the
// board's folder, mapped shared by every process of the device
// (shared_mapping.h), read without a lock (seq_words.h) and written under
// the mapping's lock.
//
// The device clock is a function of the true time (TrueNow, the world's
// continuous time):
//   device = ref_dev + (true - ref_true) + phase of the frequency error
//            + slew progress
// The frequency error has three parts: the oscillator (oscillator.h, with
// the control word of FPGA register 16), the time base's adjust interval
// (FPGA register 4: it gains, bit 31 set, or loses 1 ns every `interval` ns
// it counts, i.e. 1e9 / interval ns per second of device time, while the
// kernel time base is enabled) and an error set from the board
// side (orbsim clock --freq). The slew progress is the part of slew_ns that
// adjtime(2) semantics have applied since ref_true (500 ppm until it is used
// up). Every change of a part rebases the state at that instant, so the
// device time runs on without a jump. The world's placement (world.h) is
// added on top: device time and UTC move together when the world is placed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/board/shared_mapping.h"
#include "sim/clock/fine_ns.h"
#include "sim/clock/oscillator.h"

namespace sim {

constexpr const char* kClockFile = "clock";
constexpr int64_t kNsPerSec = 1000000000;
// Rate at which a pending adjtime offset is applied, in parts per million.
constexpr int64_t kSlewPpm = 500;

struct ClockParams {
  int64_t ref_dev_ns = 0;     // device time at ref_true_ns (without the placement)
  int64_t ref_dev_atto = 0;   // and its fraction, 1e-18 ns
  int64_t ref_true_ns = 0;    // true time of the last change
  int64_t set_freq = 0;       // frequency error set from the board side (1e-18)
  int64_t slew_ns = 0;        // adjtime offset still to apply at ref_true_ns
  int32_t adjust_interval = 0;     // FPGA register 4 as written
  uint32_t time_base_enabled = 0;  // system call 379
  uint16_t osc_word = 0;           // FPGA register 16
  OscModel osc;
};

// The parts of the frequency error at an instant (1e-18 units).
struct FrequencyParts {
  int64_t oscillator = 0;
  int64_t time_base = 0;
  int64_t set = 0;
  int64_t Total() const { return oscillator + time_base + set; }
};

// Floor division for negative times.
int64_t FloorDiv(int64_t a, int64_t b);

// Frequency of the time base for an adjust interval register value.
int64_t TimeBaseFrequency(int32_t adjust_interval, bool enabled);
FrequencyParts FrequencyAt(const ClockParams& params, int64_t true_ns);

// The part of the pending slew applied between ref_true and true_ns.
int64_t SlewAppliedAt(const ClockParams& params, int64_t true_ns);
// Device time at a true time (without the world's placement).
FineNs DeviceFineTimeAt(const ClockParams& params, int64_t true_ns);
int64_t DeviceTimeAt(const ClockParams& params, int64_t true_ns);
// The same clock with its reference moved to true_ns (the applied slew
// taken out of the pending one).
ClockParams Rebase(const ClockParams& params, int64_t true_ns);
// True time span that lets the device clock advance by device_ns (no slew).
int64_t TrueSpanOf(const ClockParams& params, int64_t device_ns);
// Whether a reader should rebase the state before the wander between
// ref_true and true_ns gets long to integrate.
bool WantsCheckpoint(const ClockParams& params, int64_t true_ns);

// The true time of the process's world (world.h): continuous, without
// leaps, running at the world's speed; a virtual time while one is active
// (virtual_time.h); the host's real time in a process without a device root.
int64_t TrueNow();
// Waits for a span of true time.
void SleepTrue(int64_t true_ns);

// Reads a clock file once without keeping it mapped; false if there is none.
bool ReadClockFile(const std::string& path, ClockParams* params);

class ClockState {
 public:
  // Maps the clock file, creating a fresh clock (device time = true time,
  // the default oscillator) when the file is missing or not yet initialised.
  // If the file cannot be used, the clock is private to this object.
  explicit ClockState(const std::string& path);
  ~ClockState();
  ClockState(const ClockState&) = delete;
  ClockState& operator=(const ClockState&) = delete;

  bool Shared() const { return mapping_->Shared(); }
  ClockParams Load() const;
  // Changes the parameters atomically for all processes of the device.
  void Update(const std::function<void(ClockParams&)>& change);

  struct Mapped;  // layout of the file

 private:
  std::unique_ptr<SharedMapping> mapping_;
  Mapped* mapped_ = nullptr;
};

}  // namespace sim
