// FRAM access and the records kept in it.
#include "daemon/hw/hw_fram.h"

#include <mutex>

#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/hw_i2c.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

// Each chunk goes to the slave that FramSlave gives for the chunk's start address, with one
// address byte holding its low 8 bits; the MAC at 296, for example, goes to 0x53 as address byte
// 40. A read failure and a read with the bus closed log the same text.
const I2CRegisterDevice kFram = {FramSlave, 1, "FRAMRead:  ioctl I2C_RDWR",
                                 "FRAMWrite:  ioctl I2C_RDWR", "FRAMRead:  ioctl I2C_RDWR",
                                 "FRAMWrite: no I2CHandle"};

// Write protection off for one chunk: low, settle, (transfer), settle, high.
void UnprotectChunk() {
  // Runs before every write chunk: drops write protection, then waits 5 ms so the line has settled
  // before the transfer starts.
  ClearGPIOPin(kGpioFramWriteProtect);
  plat::SleepMs(5);
}

// Runs after every write chunk. After a failed chunk the line goes high at once with no waits.
// After a good chunk it waits 5 ms, raises the line and waits 5 ms more, so each chunk costs about
// 15 ms of sleeping.
void ProtectChunk(bool ok) {
  if (!ok) {
    SetGPIOPin(kGpioFramWriteProtect);
    return;
  }
  plat::SleepMs(5);
  SetGPIOPin(kGpioFramWriteProtect);
  plat::SleepMs(5);
}

const I2CChunkHooks kWriteProtection = {UnprotectChunk, ProtectChunk};

// Keeps two writers from toggling the protection line under each other.
std::mutex& FramWriteMutex() {
  static std::mutex m;
  return m;
}

unsigned LineRecord(int line) { return line == 1 ? kFramLine1 : kFramLine2; }

// Logs the record's own message on top of the one I2CChunkedRead has already logged.
int ReadOrReport(unsigned address, unsigned len, void* data, const char* error) {
  if (FRAMRead(address, len, data) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return 0;
}

int WriteOrReport(unsigned address, unsigned len, const void* data, const char* error) {
  if (FRAMWrite(address, len, data) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, error);
    return -1;
  }
  return 0;
}

}  // namespace

uint8_t FramSlave(unsigned address) { return address < 256 ? kFramSlaveLow : kFramSlaveHigh; }

int FRAMRead(unsigned address, unsigned len, void* data) {
  return I2CChunkedRead(kFram, address, len, data);
}

int FRAMWrite(unsigned address, unsigned len, const void* data) {
  // The lock is held across all chunks, so two writers never interleave their protection hooks.
  // Reads take no lock.
  std::lock_guard<std::mutex> lock(FramWriteMutex());
  return I2CChunkedWrite(kFram, address, len, data, &kWriteProtection);
}

int ReadI2CProdData(tstProdData* data) {
  return ReadOrReport(kFramProdData, sizeof *data, data, "ReadI2CProdData: error FRAM Read");
}

int WriteI2CProdData(const tstProdData& data) {
  return WriteOrReport(kFramProdData, sizeof data, &data, "WriteI2CProdData: error FRAM Write");
}

int ReadMAC(uint8_t* mac) { return ReadOrReport(kFramMAC, 6, mac, "ReadMAC: error FRAM Read"); }

int WriteMAC(const uint8_t* mac) {
  return WriteOrReport(kFramMAC, 6, mac, "WriteMAC: error FRAM Write");
}

int ReadRTCTrim(int8_t& trim) {
  uint8_t byte = 0;
  if (ReadOrReport(kFramRTCTrim, 1, &byte, "ReadRTCTrim: no trim value") != 0) {
    trim = 0;
    return -1;
  }
  // The stored byte is read back as a signed value: 0xFF gives -1.
  trim = static_cast<int8_t>(byte);
  return 0;
}

int SaveRTCTrim(int8_t trim) {
  uint8_t byte = static_cast<uint8_t>(trim);
  return WriteOrReport(kFramRTCTrim, 1, &byte, "SaveRTCTrim: unable to store trim value");
}

int ReadRTCDiff(timeval& diff) {
  uint8_t bytes[8];
  if (ReadOrReport(kFramRTCDiff, 8, bytes, "ReadRTCDiff: no diff") != 0) {
    diff.tv_sec = 0;
    diff.tv_usec = 0;
    return -1;
  }
  // Each field is a signed 32-bit value, so the bytes FF FF FF FF give -1.
  diff.tv_sec = static_cast<int32_t>(LoadLE32(bytes));
  diff.tv_usec = static_cast<int32_t>(LoadLE32(bytes + 4));
  return 0;
}

int SaveRTCDiff(const timeval& diff) {
  uint8_t bytes[8];
  // Only the low 32 bits of tv_sec are stored.
  StoreLE32(bytes, static_cast<uint32_t>(diff.tv_sec));
  StoreLE32(bytes + 4, static_cast<uint32_t>(diff.tv_usec));
  return WriteOrReport(kFramRTCDiff, 8, bytes, "SaveRTCDiff: unable to store diff");
}

int ReadRTCLastCorrTime(uint32_t& seconds) {
  uint8_t bytes[4];
  if (ReadOrReport(kFramRTCLastCorr, 4, bytes, "ReadRTCLastCorrTime: no time") != 0) {
    seconds = 0;
    return -1;
  }
  seconds = LoadLE32(bytes);
  return 0;
}

int SaveRTCLastCorrTime(uint32_t seconds) {
  uint8_t bytes[4];
  StoreLE32(bytes, seconds);
  return WriteOrReport(kFramRTCLastCorr, 4, bytes, "SaveRTCLastCorrTime: unable to store time");
}

int32_t GetLineTime(int line) {
  // Zero-filled first, so an unreadable FRAM yields 0 with no report from this function.
  uint8_t bytes[4] = {};
  FRAMRead(LineRecord(line), 4, bytes);
  return static_cast<int32_t>(LoadLE32(bytes));
}

uint8_t GetPolarity(int line) {
  uint8_t polarity = 0;
  FRAMRead(LineRecord(line) + 4, 1, &polarity);
  return polarity;
}

// Time and polarity go into one buffer, so both are written in a single 5-byte chunk.
int StoreLineTimeAndPol(int line, int32_t time, uint8_t polarity) {
  uint8_t record[kFramLineRecordSize];
  StoreLE32(record, static_cast<uint32_t>(time));
  record[4] = polarity;
  return FRAMWrite(LineRecord(line), kFramLineRecordSize, record);
}
