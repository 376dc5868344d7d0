// FPGA register file access.
#include "daemon/hw/hw_fpga_regs.h"

#include <initializer_list>

#include "daemon/hw/hw_i2c.h"
#include "src/orblog/orb_log.h"

namespace {

// Every register address maps to the same slave.
uint8_t FpgaSlave(unsigned) { return kFpgaSlave; }

// Reads and writes of the register file share the no-handle message.
const I2CRegisterDevice kFpga = {FpgaSlave, 2, "FPGARead:  ioctl I2C_RDWR",
                                 "FPGAWrite:  ioctl I2C_RDWR", "FPGAWrite: no I2CHandle",
                                 "FPGAWrite: no I2CHandle"};

// The WriteReg helpers log the caller's message on failure and reduce every failure to -1.
int WriteReg8(uint16_t reg, uint8_t value, const char* error) {
  if (FPGAWrite(reg, 1, &value) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return 0;
}

int WriteReg16(uint16_t reg, uint16_t value, const char* error) {
  uint8_t bytes[2];
  // Multi-byte values go low byte first; e.g. 0x1234 is sent as 0x34, 0x12.
  StoreLE16(bytes, value);
  if (FPGAWrite(reg, 2, bytes) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return 0;
}

int WriteReg32(uint16_t reg, uint32_t value, const char* error) {
  uint8_t bytes[4];
  StoreLE32(bytes, value);
  if (FPGAWrite(reg, 4, bytes) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return 0;
}

// int64_t holds the full unsigned 32-bit range as well as -1 for failure.
int64_t ReadReg32(uint16_t reg, const char* error) {
  uint8_t bytes[4];
  if (FPGARead(reg, 4, bytes) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return LoadLE32(bytes);
}

// Each version byte is shown as one decimal digit.
char Digit(uint8_t b) { return static_cast<char>(b + '0'); }

}  // namespace

int FPGAWrite(uint16_t reg, uint16_t len, const void* data) {
  return I2CChunkedWrite(kFpga, reg, len, data);
}

int FPGARead(uint16_t reg, uint16_t len, void* data) { return I2CChunkedRead(kFpga, reg, len, data); }

int ReadFPGAStatus() {
  uint8_t status = 0;
  if (FPGARead(kFpgaRegStatus, 1, &status) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "ReadFPGAStatus: read error");
    return -1;
  }
  return status;
}

int64_t ReadFPGASynchIn1() { return ReadReg32(kFpgaRegSynchIn1, "ReadFPGASynchIn1: read error"); }

int64_t ReadFPGASynchIn2() { return ReadReg32(kFpgaRegSynchIn2, "ReadFPGASynchIn2: read error"); }

int ReadFPGAVersionI2C(uint8_t* block) {
  return FPGARead(kFpgaRegVersion, kFpgaVersionBlockSize, block);
}

void FormatFPGAVersion(const uint8_t* block, char* text) {
  int i = 0;
  // Bytes 5 down to 0 give the six-digit number, then byte 8, a dot, bytes 7 and 6 and a fixed
  // ".0000"; e.g. bytes 0..8 = 5,7,3,0,5,3,2,0,1 give "350375 1.02.0000", 16 characters plus the
  // terminator.
  for (int b = 5; b >= 0; --b) text[i++] = Digit(block[b]);
  text[i++] = ' ';
  text[i++] = Digit(block[8]);
  text[i++] = '.';
  text[i++] = Digit(block[7]);
  text[i++] = Digit(block[6]);
  for (char c : {'.', '0', '0', '0', '0'}) text[i++] = c;
  text[i] = '\0';
}

int ReadFPGAVersion(char* text, uint8_t& index) {
  uint8_t block[kFpgaVersionBlockSize];
  if (ReadFPGAVersionI2C(block) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "ReadFPGAVersion: read error");
    return -1;
  }
  FormatFPGAVersion(block, text);
  // Byte 9 is returned as the index, apart from the text.
  index = block[9];
  return 0;
}

int WriteFPGAControl(uint8_t value) {
  return WriteReg8(kFpgaRegControl, value, "WriteFPGAControl: write error");
}

int WriteFPGA_DCFFilter(uint8_t value) {
  return WriteReg8(kFpgaRegDCFFilter, value, "WriteFPGA_DCFFilter: write error");
}

// The signed interval is sent as its two's-complement bits; -1 goes out as 0xFFFFFFFF.
int SetAdjustInterval(int32_t interval) {
  return WriteReg32(kFpgaRegAdjustInterval, static_cast<uint32_t>(interval),
                    "SetAdjustInterval: write error");
}

int AdjustOsc(uint16_t value) { return WriteReg16(kFpgaRegOscControl, value, "AdjustOsc: write error"); }

int WriteFPGATC1_Mode(uint8_t mode) {
  return WriteReg8(kFpgaRegTC1Mode, mode, "WriteFPGATC1_Mode: error");
}

int SetOut1Frequency(uint32_t frequency) {
  return WriteReg32(kFpgaRegOut1Frequency, frequency, "SetOut1Frequency: error");
}

int WriteMainDCF(uint16_t word) { return WriteReg16(kFpgaRegMainDCF, word, "WriteMAINDCF: error1"); }

int WriteOpticalLinkDCF(uint16_t word) {
  return WriteReg16(kFpgaRegOpticalLinkDCF, word, "WriteOpticalLinkDCF: error1");
}

int WritePulse(uint8_t channel, uint16_t a, uint16_t b) {
  // Only channel 1 is written; any other channel returns success with nothing sent.
  if (channel != 1) return 0;
  // A is written before B, and B is skipped when A fails.
  if (WriteReg16(kFpgaRegPulseA, a, "WritePulse: error1") != 0) return -1;
  return WriteReg16(kFpgaRegPulseB, b, "WritePulse: error2");
}

int WriteDCFFSK_length(uint8_t channel, uint16_t length) {
  if (channel != 1) return 0;
  return WriteReg16(kFpgaRegDCFFSKLength, length, "WriteDCFFSK_length: error");
}

int WriteFPGA_TC_IRIG_STATUS(uint8_t value, uint8_t channel) {
  if (channel != 1) return 0;
  return WriteReg8(kFpgaRegIrigStatus, value, "WriteFPGATC1_Irig reference level: error");
}

int WriteFPGA_TC_IRIG_OUTPUTLEVEL(uint8_t value, uint8_t channel) {
  if (channel != 1) return 0;
  return WriteReg8(kFpgaRegIrigOutputLevel, value, "WriteFPGATC1_Irig outputlevel: error");
}

int WriteFPGA_TC_IRIG_REFLEVEL(uint8_t value, uint8_t channel) {
  if (channel != 1) return 0;
  return WriteReg8(kFpgaRegIrigRefLevel, value, "WriteFPGATC1_Irig reference level: error");
}

int WriteFPGA_TC_IRIG_FRAMESTART(uint8_t value, uint8_t channel) {
  if (channel != 1) return 0;
  return WriteReg8(kFpgaRegIrigFrameStart, value, "WriteFPGATC1_Irig framestart: error");
}
