// What the board's DCF input devices ("/dev/orb_7710_2", "/dev/orb_7710_3")
// and the FPGA's synchronisation inputs (registers 1, 8 and 12) get from the
// receiver on each input, computed for the true instant of the access.
//
// FPGA: the phase count of an input is the number of 25 ns ticks from the
// device time base's second boundary to the arrival of the receiver's last
// second mark (0 .. 39999999). Its ready bit in the status register (0x1
// input 1, 0x2 input 2) is set when a mark has arrived whose count was not
// read yet, and cleared by a read of the count register.
//
// Every function answers false (or -1) for an input played by hand (type
// manual): the caller then serves what was put in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/board/board.h"
#include "sim/board/driver_devices.h"

namespace sim {

constexpr int64_t kPhaseTickNs = 25;

// The next record of the input at true_ns: 32 when a telegram not yet read
// is there (copied, and from now on read), 0 when nothing new is there, -1
// when the input is played by hand.
int ReceiverRecordAt(const Board& board, int input, int64_t true_ns, uint8_t (&record)[kDcfRecordSize]);

// The input's second counter: the marks received since the receiver was
// switched on (it stands still while nothing is received).
bool ReceiverCounterAt(const Board& board, int input, int64_t true_ns, uint32_t* counter);

struct SynchMeasurement {
  bool ready = false;
  uint32_t count = 0;  // phase count of the last mark (0 before the first)
};
// The synchronisation input's measurement; `consume` when the count register is read.
bool SynchInputAt(const Board& board, int input, int64_t true_ns, bool consume, SynchMeasurement* measurement);

// The phase count of a mark that arrives when the device clock reads device_ns.
uint32_t PhaseCount(int64_t device_ns);

// Puts the modelled inputs into the bytes of an FPGA register read of n
// registers from `first` (status bits, phase counts) at true_ns.
void OverlaySynchInputs(const Board& board, size_t first, uint8_t* data, size_t n, int64_t true_ns,
                        bool consume);

}  // namespace sim
