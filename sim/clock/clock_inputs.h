// What the board feeds the device clock: the FPGA's adjust interval
// (register 4) and oscillator control word (register 16), and the kernel
// time base switch (system call 379). The FPGA and the switch call this
// after every change of them; the clock is rebased at that instant.
#pragma once

namespace sim {

class Board;

void SyncClockInputs(const Board& board);

}  // namespace sim
