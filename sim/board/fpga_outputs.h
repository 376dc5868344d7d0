// The FPGA's second-aligned outputs: the main DCF output (register 144), the
// optical-link DCF output (146) and time channel 1 (pulse length 36,
// position 40, mode 33 with the frequency output, divider 46).
//
// A second mark is the instant at which the running device clock reaches a
// whole second. At each mark the FPGA emits, on every output, the pulse
// programmed for it: the values in force at that instant. The pulses are one
// shot: emitting clears the three length registers, so each must be written
// again for the next mark, and a program that stops writing leaves the
// outputs silent. Position, mode and divider stay as written.
//
// A step of the device clock emits no mark itself: the seconds a step
// forward jumps over get none, and after a step back the clock reaches
// seconds again that it had reached before, each time at a new instant of
// the world. An inserted leap second, which the device takes as a step back
// by one second, thus gives the 61 marks of its minute, the second that
// follows the leap being the one whose device second repeats. No instant is
// recorded twice: the record holds the marks in the order of the world.
//
// Nothing runs in the background. The record is brought up to date, up to
// the instant of the access, whenever an output register is written (before
// the write takes effect, so the marks until then go out with the old
// values) or read, whenever the device clock changes (before the change, so
// the marks until then follow the old clock), and whenever the record is
// read. It lives in a file of the board's folder shared by the processes of
// the device and keeps the last kPulseRecordMarks marks of each output. The
// FPGA emits nothing while it is not configured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/board/board.h"

namespace sim {

constexpr const char* kPulseRecordFile = "pulses";
constexpr size_t kPulseRecordMarks = 4000;  // over an hour at one mark a second

enum class FpgaOutput { kMain = 0, kOptical = 1, kTimeChannel1 = 2 };
constexpr int kFpgaOutputCount = 3;

struct PulseMark {
  int64_t device_s = 0;  // the device clock's second (UTC) that the mark begins
  int64_t world_ns = 0;  // the world's time of the mark: true time + placement
  uint16_t length_ms = 0;    // 0: no pulse
  uint16_t position_ms = 0;  // start of the pulse after the mark (time channel 1)
  bool frequency_on = false;  // time channel 1: frequency output (register 33 bit 4)
  uint32_t divider = 0;       // and its divider (register 46)
};

// Emits the marks up to the true instant `now`, then runs `change` (a write
// of registers, a change of the device clock) before any other process or
// thread can emit: the marks after `now` see what `change` did. `change`
// must not emit marks itself.
void EmitFpgaMarksThen(const Board& board, int64_t now, const std::function<void()>& change);
// Emits the marks up to now.
void EmitFpgaMarks(const Board& board);

// The recorded marks of an output up to now, oldest first; at most `last`
// of them (0: all that are kept).
std::vector<PulseMark> RecordedPulses(const Board& board, FpgaOutput output, size_t last = 0);

}  // namespace sim
