// The tests' own KRL telegram coder: the bit cells of a 6-byte message and
// a few messages, after the line format, written here independently of the
// daemon's encoder and of the clocks' decoder.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

using KrlBytes = std::array<uint8_t, 6>;
using KrlCellArray = std::array<uint8_t, 13>;

inline int TestBit(uint8_t d, int n) { return (d >> n) & 1; }

// Check bits 4..0 of a message byte, from the table of the format.
inline int TestCheckBit(uint8_t d, int which) {
  switch (which) {
    case 4:
      return TestBit(d, 0) ^ TestBit(d, 1) ^ TestBit(d, 3) ^ TestBit(d, 4);
    case 3:
      return TestBit(d, 0) ^ TestBit(d, 2) ^ TestBit(d, 3) ^ TestBit(d, 5) ^ TestBit(d, 7);
    case 2:
      return TestBit(d, 1) ^ TestBit(d, 2) ^ TestBit(d, 3) ^ TestBit(d, 6) ^ TestBit(d, 7);
    case 1:
      return TestBit(d, 4) ^ TestBit(d, 5) ^ TestBit(d, 6) ^ TestBit(d, 7);
    default:
      return 1 - (TestBit(d, 0) ^ TestBit(d, 1) ^ TestBit(d, 2) ^ TestBit(d, 4) ^ TestBit(d, 5) ^ TestBit(d, 6));
  }
}

inline void PutTestCell(KrlCellArray& cells, int p, int value) {
  if (value) cells[p / 8] = static_cast<uint8_t>(cells[p / 8] | 1 << (p % 8));
}

// Cells 0-103: 7F, then per group 6 cells (bytes 0-5) and a 0; groups for
// bits 7..0, then check bits 4..0.
inline KrlCellArray TestKrlCells(const KrlBytes& m) {
  KrlCellArray cells{};
  for (int p = 0; p < 7; ++p) PutTestCell(cells, p, 1);
  int p = 8;
  for (int bit = 7; bit >= 0; --bit, ++p) {
    for (int i = 0; i < 6; ++i) PutTestCell(cells, p++, TestBit(m[i], bit));
  }
  for (int check = 4; check >= 0; --check, ++p) {
    for (int i = 0; i < 6; ++i) PutTestCell(cells, p++, TestCheckBit(m[i], check));
  }
  return cells;
}

// Time message of "KRL_ClockFunktion" 0 (0x90) for a local time.
inline KrlBytes TestTimeMessage(int year, int month, int day, int weekday, int hour, int minute, int second,
                                int hundredths, bool summer) {
  const int y = year - 2000;
  const int f = hour * 60 + minute - (hour >= 12 ? 720 : 0);
  KrlBytes m{};
  m[0] = static_cast<uint8_t>(0x90 + (summer ? 0x08 : 0) + ((y >> 4) & 0x7));
  m[1] = static_cast<uint8_t>((y & 0xF) << 4 | month);
  m[2] = static_cast<uint8_t>(day << 3 | weekday);
  m[3] = static_cast<uint8_t>((hour >= 12 ? 0x80 : 0) | ((f >> 3) & 0x7F));
  m[4] = static_cast<uint8_t>((f & 0x7) << 5 | ((second >> 1) & 0x1F));
  m[5] = static_cast<uint8_t>((second & 1) << 7 | hundredths);
  return m;
}

// Channel-state message k (6..1) of an 8-byte set.
inline KrlBytes TestChannelStateMessage(int k, const std::array<uint8_t, 8>& set) {
  const int first = k % 2 == 1 ? 4 : 0;
  return KrlBytes{static_cast<uint8_t>((6 - k) / 2 * 4 + (k % 2)), 0x03, set[first],
                  static_cast<uint8_t>(~set[first + 1]), set[first + 2], static_cast<uint8_t>(~set[first + 3])};
}

// A channel number as sent: above 32 plus 32.
inline uint8_t TestSentChannel(int channel) { return static_cast<uint8_t>(channel > 32 ? channel + 32 : channel); }

}  // namespace sim
