// The real-time clock chip on the I2C bus (address 0x68): BCD registers 0-7
// (seconds with the oscillator stop bit ST, minutes with the oscillator-fail
// flag OF, hours, day of week, day, month, year of 2000-2099, control with the
// OUT bit and the calibration field). The chip runs on its own oscillator:
// its time advances with the host's real time, scaled by a settable drift,
// and stands still while the oscillator is stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/i2c_bus.h"

namespace sim {

constexpr uint16_t kRtcAddress = 0x68;
constexpr size_t kRtcRegisterCount = 16;  // 0-7 clock and control; 8-15 read 0

struct RtcStatus {
  int64_t seconds = 0;      // RTC time, seconds since 1970 (UTC)
  int32_t nanoseconds = 0;  // and the phase within the second
  bool stopped = false;     // ST set
  bool stalled = false;     // oscillator failed; needs ST set and cleared again
  bool osc_fail = false;    // OF
  uint8_t control = 0;      // register 7
  int64_t drift_ppb = 0;
};
RtcStatus ReadRtcStatus(const Board& board);

// Sets the time with the phase at the given nanoseconds.
void SetRtcTime(const Board& board, int64_t seconds, int32_t nanoseconds = 0);
// Rate error of the oscillator in parts per billion (positive: runs fast).
void SetRtcDriftPpb(const Board& board, int64_t drift_ppb);
inline void SetRtcDriftPpm(const Board& board, double ppm) {
  SetRtcDriftPpb(board, static_cast<int64_t>(ppm * 1000.0));
}
// Raises the oscillator-fail flag (a failed backup battery). With `stall` the
// oscillator has stopped as well: the time stands until the oscillator is
// restarted by setting and clearing ST.
void SetRtcOscillatorFail(const Board& board, bool stall);
// Calibration field (bits 0-5 of register 7).
void SetRtcCalibration(const Board& board, uint8_t calibration);

// The chip's arithmetic. Time that passes on the oscillator while elapsed_ns
// pass on the reference, at the given rate error.
int64_t DriftedSpan(int64_t elapsed_ns, int64_t drift_ppb);
// Registers 0-6 of a time (flag bits and day of week 0), and back.
void EncodeRtcTime(int64_t rtc_ns, uint8_t regs[7]);
int64_t DecodeRtcTime(const uint8_t regs[7]);

std::unique_ptr<I2cSlave> MakeRtcSlave(const Board& board);

}  // namespace sim
