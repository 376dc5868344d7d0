// The bit cells of a KRL telegram as they go down the line, and how a KRL
// clock reads them back into the 6-byte message.
//
// Cell p is bit p mod 8 of byte p div 8. Cells 0-6 are 1 and cell 7 is 0
// (the start byte 0x7F). 13 groups of 7 cells follow, each with 6 cells for
// the message bytes 0-5 and a closing 0: groups 0-7 carry bits 7..0 of the
// bytes, groups 8-12 their check bits 4..0. The driver is given cells 0-95
// and completes the telegram itself: cells 96 and 97 (check bit 0 of bytes
// 4 and 5) from the data cells, and the closing 0 of cell 98.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

constexpr int kKrlCells = 99;
constexpr size_t kKrlCellBytes = 13;     // cells 0-103
constexpr size_t kKrlWrittenBytes = 12;  // cells 0-95 as the programs write them
constexpr size_t kKrlMessageSize = 6;

// The check bits 4..0 of a message byte (bit n of the result = check bit n).
uint8_t KrlCheckBits(uint8_t d);

// Cells 0-98 from the 12 bytes written: cells 96-97 computed, 98 = 0.
void CompleteKrlCells(const uint8_t (&written)[kKrlWrittenBytes], uint8_t (&cells)[kKrlCellBytes]);

enum class KrlCellFault { kNone, kStart, kGroupEnd, kCheck };

// Reads the message out of the cells; kNone when start byte, group ends
// and every check bit are right.
KrlCellFault ReadKrlCells(const uint8_t (&cells)[kKrlCellBytes], uint8_t (&message)[kKrlMessageSize]);

}  // namespace sim
