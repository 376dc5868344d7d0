/*
 * Codes a 6-byte KRL message into the cell image of a telegram: KRLCheckBits gives five parity
 * bits per byte, and PrepKRLTele spreads data and check bits over 7-cell groups, one cell per
 * byte.
 */
#include "daemon/outputs/krl_tele.h"

#include <cstring>

namespace {

constexpr int kGroupCells = 7;
constexpr int kFirstGroupCell = 8;
constexpr int kDataGroups = 8;
constexpr int kCheckGroups = 5;

unsigned Bit(uint8_t byte, int n) { return static_cast<unsigned>(byte >> n) & 1u; }

void SetCell(uint8_t telegram[KRL_TELE_SIZE], int cell) {
  // Cell p is bit p % 8 of byte p / 8, so cell 10 sets bit 2 of byte 1.
  telegram[cell / 8] = static_cast<uint8_t>(telegram[cell / 8] | 1u << (cell % 8));
}

}  // namespace

uint8_t KRLCheckBits(uint8_t d) {
  const unsigned c4 = Bit(d, 0) ^ Bit(d, 1) ^ Bit(d, 3) ^ Bit(d, 4);
  const unsigned c3 = Bit(d, 0) ^ Bit(d, 2) ^ Bit(d, 3) ^ Bit(d, 5) ^ Bit(d, 7);
  const unsigned c2 = Bit(d, 1) ^ Bit(d, 2) ^ Bit(d, 3) ^ Bit(d, 6) ^ Bit(d, 7);
  const unsigned c1 = Bit(d, 4) ^ Bit(d, 5) ^ Bit(d, 6) ^ Bit(d, 7);
  // c0 is inverted, so a zero byte gets check bits 0x01.
  const unsigned c0 = 1u ^ Bit(d, 0) ^ Bit(d, 1) ^ Bit(d, 2) ^ Bit(d, 4) ^ Bit(d, 5) ^ Bit(d, 6);
  return static_cast<uint8_t>(c4 << 4 | c3 << 3 | c2 << 2 | c1 << 1 | c0);
}

void PrepKRLTele(const uint8_t message[KRL_MESSAGE_SIZE], uint8_t telegram[KRL_TELE_SIZE]) {
  std::memset(telegram, 0, KRL_TELE_SIZE);
  telegram[0] = 0x7F;
  uint8_t check[KRL_MESSAGE_SIZE];
  for (size_t i = 0; i < KRL_MESSAGE_SIZE; ++i) check[i] = KRLCheckBits(message[i]);
  for (int group = 0; group < kDataGroups + kCheckGroups; ++group) {
    const bool data = group < kDataGroups;
    // Groups 0-7 take data bits 7 down to 0 and groups 8-12 take check bits 4 down to 0; group 12,
    // byte 5 lands in cell 97.
    const int bit = data ? 7 - group : kDataGroups + kCheckGroups - 1 - group;
    for (size_t i = 0; i < KRL_MESSAGE_SIZE; ++i) {
      if (Bit(data ? message[i] : check[i], bit) != 0) SetCell(telegram, kFirstGroupCell + group * kGroupCells + static_cast<int>(i));
    }
  }
}
