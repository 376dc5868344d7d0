// The state of the device clock of a device root: a small file in the
// board's folder, mapped shared by every process of the device
// (shared_mapping.h), read without a lock (seq_words.h) and written under
// the mapping's lock.
//
// The device clock is a function of the true time (the host's real time):
//   device = ref_dev + (true - ref_true) * (1 + freq_ppb / 1e9) + slew progress
// where the slew progress is the part of slew_ns that adjtime(2) semantics
// have applied since ref_true (500 ppm until it is used up).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/board/shared_mapping.h"

namespace sim {

constexpr const char* kClockFile = "clock";
constexpr int64_t kNsPerSec = 1000000000;
// Rate at which a pending adjtime offset is applied, in parts per million.
constexpr int64_t kSlewPpm = 500;

struct ClockParams {
  int64_t ref_dev_ns = 0;   // device time at ref_true_ns
  int64_t ref_true_ns = 0;  // true time of the last change
  int64_t freq_ppb = 0;     // frequency error of the device clock
  int64_t slew_ns = 0;      // adjtime offset still to apply at ref_true_ns
};

// Floor division for negative times.
int64_t FloorDiv(int64_t a, int64_t b);

// The part of the pending slew applied between ref_true and true_ns.
int64_t SlewAppliedAt(const ClockParams& params, int64_t true_ns);
// Device time at a true time.
int64_t DeviceTimeAt(const ClockParams& params, int64_t true_ns);
// The same clock with its reference moved to true_ns (the applied slew
// taken out of the pending one).
ClockParams Rebase(const ClockParams& params, int64_t true_ns);
// True time span that lets the device clock advance by device_ns (no slew).
int64_t TrueSpanOf(const ClockParams& params, int64_t device_ns);

// The true time: the host's real time in nanoseconds. Every device clock
// is derived from it, so a simulation can make time run at another speed here.
int64_t TrueNow();
// Sleeps on the host for a span of true time.
void SleepTrue(int64_t true_ns);

// Reads a clock file once without keeping it mapped; false if there is none.
bool ReadClockFile(const std::string& path, ClockParams* params);

class ClockState {
 public:
  // Maps the clock file, creating a fresh clock (device time = true time)
  // when the file is missing or not yet initialised. If the file cannot be
  // used, the clock is private to this object.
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
