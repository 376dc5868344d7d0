// CRC-16-CCITT (polynomial 0x1021, augmented form).
#include <gtest/gtest.h>

#include <cstring>

#include "daemon/hw/crc16.h"

namespace {

uint16_t CrcOf(const char* text, uint16_t init, bool augment) {
  uint16_t crc = init;
  for (size_t i = 0; i < std::strlen(text); ++i) crc = Crc16(crc, static_cast<uint8_t>(text[i]));
  if (augment) {
    crc = Crc16(crc, 0);
    crc = Crc16(crc, 0);
  }
  return crc;
}

TEST(HwCrc16Test, TableEntries) {
  InitCrcTable();
  EXPECT_EQ(CrcTableEntry(0), 0x0000);
  EXPECT_EQ(CrcTableEntry(1), 0x1021);
  EXPECT_EQ(CrcTableEntry(2), 0x2042);
  EXPECT_EQ(CrcTableEntry(0x10), 0x1231);
  EXPECT_EQ(CrcTableEntry(0x80), 0x9188);
  EXPECT_EQ(CrcTableEntry(0xFF), 0x1EF0);
}

TEST(HwCrc16Test, KnownCheckValues) {
  InitCrcTable();
  // With two closing zero bytes the augmented register gives the classic
  // CRC-16-CCITT: 0x31C3 from 0 (XMODEM), 0xE5CC from 0xFFFF (the augmented
  // "CCITT 0xFFFF" value; 0x1D0F is the same start in non-augmented form).
  EXPECT_EQ(CrcOf("123456789", 0x0000, true), 0x31C3);
  EXPECT_EQ(CrcOf("123456789", 0xFFFF, true), 0xE5CC);
  // The byte enters at the low end: from 0, one byte b leaves exactly b.
  EXPECT_EQ(Crc16(0, 0x5A), 0x005A);
}

}  // namespace
