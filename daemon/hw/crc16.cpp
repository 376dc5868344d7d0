// CRC-16-CCITT table and step.
#include "daemon/hw/crc16.h"

#include <array>

namespace {

constexpr uint16_t kPolynomial = 0x1021;

std::array<uint16_t, 256> BuildTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reg = i << 8;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x8000) ? (reg << 1) ^ kPolynomial : reg << 1;
    }
    table[i] = static_cast<uint16_t>(reg);
  }
  return table;
}

// Built once, before any reader can see it (thread-safe static init).
const std::array<uint16_t, 256>& Table() {
  static const std::array<uint16_t, 256> table = BuildTable();
  return table;
}

}  // namespace

void InitCrcTable() { Table(); }

uint16_t CrcTableEntry(uint8_t i) { return Table()[i]; }

uint16_t Crc16(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>(Table()[crc >> 8] ^ static_cast<uint16_t>((crc << 8) | byte));
}
