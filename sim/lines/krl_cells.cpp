/*
 * Packs and unpacks the bit cells of a KRL telegram, held least significant bit first in each
 * byte. CompleteKrlCells supplies the cells the driver does not write, recomputing check bit 0 of
 * bytes 4 and 5 from the data cells. ReadKrlCells checks the start byte, each group's closing cell
 * and every check byte. It gathers each message byte from the same position in successive groups.
 */
#include "sim/lines/krl_cells.h"

namespace sim {
namespace {

constexpr int kGroupCells = 7;
constexpr int kFirstGroupCell = 8;
constexpr int kDataGroups = 8;
constexpr int kCheckGroups = 5;

int Bit(uint8_t value, int n) { return (value >> n) & 1; }

// Cell 97, for example, is bit 1 of byte 12.
int Cell(const uint8_t* cells, int p) { return (cells[p / 8] >> (p % 8)) & 1; }

void SetCell(uint8_t* cells, int p, int value) {
  const uint8_t mask = static_cast<uint8_t>(1u << (p % 8));
  cells[p / 8] = static_cast<uint8_t>(value ? cells[p / 8] | mask : cells[p / 8] & ~mask);
}

// First cell of group g.
int GroupCell(int g) { return kFirstGroupCell + g * kGroupCells; }

}  // namespace

// Each check bit is an XOR over a fixed set of data bits; c0 also XORs in a constant 1, so it is
// inverted.
uint8_t KrlCheckBits(uint8_t d) {
  const int c4 = Bit(d, 0) ^ Bit(d, 1) ^ Bit(d, 3) ^ Bit(d, 4);
  const int c3 = Bit(d, 0) ^ Bit(d, 2) ^ Bit(d, 3) ^ Bit(d, 5) ^ Bit(d, 7);
  const int c2 = Bit(d, 1) ^ Bit(d, 2) ^ Bit(d, 3) ^ Bit(d, 6) ^ Bit(d, 7);
  const int c1 = Bit(d, 4) ^ Bit(d, 5) ^ Bit(d, 6) ^ Bit(d, 7);
  const int c0 = 1 ^ Bit(d, 0) ^ Bit(d, 1) ^ Bit(d, 2) ^ Bit(d, 4) ^ Bit(d, 5) ^ Bit(d, 6);
  return static_cast<uint8_t>(c4 << 4 | c3 << 3 | c2 << 2 | c1 << 1 | c0);
}

void CompleteKrlCells(const uint8_t (&written)[kKrlWrittenBytes], uint8_t (&cells)[kKrlCellBytes]) {
  for (size_t i = 0; i < kKrlWrittenBytes; ++i) cells[i] = written[i];
  // Clears cells 96-103, so the closing 0 of cell 98 and the unused cells 99-103 are 0 before
  // cells 96 and 97 are set.
  cells[kKrlWrittenBytes] = 0;
  // The last group's cells for bytes 4 and 5 are the first two not written.
  const int last_group = GroupCell(kDataGroups + kCheckGroups - 1);
  for (int byte = 4; byte < static_cast<int>(kKrlMessageSize); ++byte) {
    uint8_t d = 0;
    for (int b = 0; b < kDataGroups; ++b) {
      // Group 7-b holds bit b of each byte, so group 7 gives bit 0 and group 0 gives bit 7.
      d = static_cast<uint8_t>(d | Cell(cells, GroupCell(7 - b) + byte) << b);
    }
    // Only check bit 0 (group 12) is computed here; check bits 4..1 of these bytes come as written
    // in groups 8-11.
    SetCell(cells, last_group + byte, Bit(KrlCheckBits(d), 0));
  }
}

KrlCellFault ReadKrlCells(const uint8_t (&cells)[kKrlCellBytes], uint8_t (&message)[kKrlMessageSize]) {
  // Returns before message is touched; the later faults leave it partly or fully filled.
  if (cells[0] != 0x7F) return KrlCellFault::kStart;
  uint8_t checks[kKrlMessageSize] = {};
  for (size_t i = 0; i < kKrlMessageSize; ++i) message[i] = 0;
  for (int g = 0; g < kDataGroups + kCheckGroups; ++g) {
    const int first = GroupCell(g);
    // Cell 6 of every group must be the closing 0.
    if (Cell(cells, first + 6) != 0) return KrlCellFault::kGroupEnd;
    for (int byte = 0; byte < static_cast<int>(kKrlMessageSize); ++byte) {
      const int value = Cell(cells, first + byte);
      if (g < kDataGroups) {
        // Data group g sets bit 7-g, and check group 8+k sets check bit 4-k.
        message[byte] = static_cast<uint8_t>(message[byte] | value << (7 - g));
      } else {
        checks[byte] = static_cast<uint8_t>(checks[byte] | value << (4 - (g - kDataGroups)));
      }
    }
  }
  for (size_t i = 0; i < kKrlMessageSize; ++i) {
    // The five check bits are compared whole with the ones recomputed from the byte.
    if (checks[i] != KrlCheckBits(message[i])) return KrlCellFault::kCheck;
  }
  return KrlCellFault::kNone;
}

}  // namespace sim
