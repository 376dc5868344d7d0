// CRC-16 with the CCITT polynomial 0x1021, non-reflected, table driven, in
// the augmented form: each byte is shifted into the low end of the register,
// so the usual CRC of a message is that of the message followed by two zero
// bytes. Initial value and closing augmentation are the caller's.
#pragma once

#include <cstdint>

// Builds the 256-entry table (also built on first use of Crc16).
void InitCrcTable();
// Entry i of the table: i * 256 shifted left eight times, 0x1021 XOR-ed
// after every shift that pushed out a 1.
uint16_t CrcTableEntry(uint8_t i);
// The register after shifting in one more byte.
uint16_t Crc16(uint16_t crc, uint8_t byte);
