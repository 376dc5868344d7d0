// The FPGA's register file on the I2C bus (slave 0x14, 16-bit register
// numbers sent high byte first). Multi-byte registers hold their value least
// significant byte first.
#pragma once

#include <cstdint>

constexpr uint8_t kFpgaSlave = 0x14;

// Register numbers.
constexpr uint16_t kFpgaRegStatus = 1;
constexpr uint16_t kFpgaRegControl = 2;
constexpr uint16_t kFpgaRegAdjustInterval = 4;
constexpr uint16_t kFpgaRegSynchIn1 = 8;
constexpr uint16_t kFpgaRegSynchIn2 = 12;
constexpr uint16_t kFpgaRegOscControl = 16;
constexpr uint16_t kFpgaRegDCFFilter = 20;
constexpr uint16_t kFpgaRegTC1Mode = 33;
constexpr uint16_t kFpgaRegPulseA = 36;
constexpr uint16_t kFpgaRegPulseB = 40;
constexpr uint16_t kFpgaRegOut1Frequency = 46;
constexpr uint16_t kFpgaRegIrigStatus = 64;
constexpr uint16_t kFpgaRegIrigOutputLevel = 66;
constexpr uint16_t kFpgaRegIrigRefLevel = 67;
constexpr uint16_t kFpgaRegIrigFrameStart = 68;
constexpr uint16_t kFpgaRegDCFFSKLength = 69;
constexpr uint16_t kFpgaRegMainDCF = 144;
constexpr uint16_t kFpgaRegOpticalLinkDCF = 146;
constexpr uint16_t kFpgaRegVersion = 240;
constexpr unsigned kFpgaVersionBlockSize = 10;
constexpr unsigned kFpgaVersionTextSize = 17;

// Status register bits.
constexpr uint8_t kFpgaStatusSynchIn1Ready = 0x01;
constexpr uint8_t kFpgaStatusSynchIn2Ready = 0x02;

// `len` bytes to / from consecutive registers from `reg`, in messages of at
// most 30 data bytes. 0 or -1.
int FPGAWrite(uint16_t reg, uint16_t len, const void* data);
int FPGARead(uint16_t reg, uint16_t len, void* data);

// Status byte (0..255) or -1.
int ReadFPGAStatus();
// Phase count of synchronisation input 1 / 2: the unsigned 32-bit register
// value (0..4294967295), or -1 when it cannot be read. The caller multiplies
// it by 25 (ns).
int64_t ReadFPGASynchIn1();
int64_t ReadFPGASynchIn2();

// The 10-byte version block at register 240.
int ReadFPGAVersionI2C(uint8_t* block);
// The version as text ("350375 1.02.0000"), into a buffer of at least 17
// bytes; byte 9 of the block goes to `index`. 0 or -1.
int ReadFPGAVersion(char* text, uint8_t& index);
// Formats a version block: digits of bytes 5..0, a blank, digit of byte 8,
// '.', digits of bytes 7 and 6, ".0000". Writes 17 bytes including the zero.
void FormatFPGAVersion(const uint8_t* block, char* text);

int WriteFPGAControl(uint8_t value);
int WriteFPGA_DCFFilter(uint8_t value);
// Adjust interval of the time base (0 stops the adjustment).
int SetAdjustInterval(int32_t interval);
// Oscillator control value (16-bit DAC word).
int AdjustOsc(uint16_t value);
int WriteFPGATC1_Mode(uint8_t mode);
int SetOut1Frequency(uint32_t frequency);
int WriteMainDCF(uint16_t word);
int WriteOpticalLinkDCF(uint16_t word);

// Time channel registers: written only for channel 1; any other channel
// returns 0 without a transfer.
int WritePulse(uint8_t channel, uint16_t a, uint16_t b);
int WriteDCFFSK_length(uint8_t channel, uint16_t length);
int WriteFPGA_TC_IRIG_STATUS(uint8_t value, uint8_t channel);
int WriteFPGA_TC_IRIG_OUTPUTLEVEL(uint8_t value, uint8_t channel);
int WriteFPGA_TC_IRIG_REFLEVEL(uint8_t value, uint8_t channel);
int WriteFPGA_TC_IRIG_FRAMESTART(uint8_t value, uint8_t channel);
