// The board's ferroelectric memory (FRAM, 512 bytes) on the I2C bus: slave
// 0x52 for addresses 0-255, 0x53 for 256-511, one address byte (the low 8
// bits). Writes are possible only while GPIO 71 (write protection) is low.
// Multi-byte values are stored least significant byte first.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "src/proddata/prod_data.h"

constexpr uint8_t kFramSlaveLow = 0x52;
constexpr uint8_t kFramSlaveHigh = 0x53;

// The FRAM map.
constexpr unsigned kFramProdData = 0;       // tstProdData, 72 bytes
constexpr unsigned kFramRTCTrim = 100;      // signed 8-bit
constexpr unsigned kFramRTCDiff = 101;      // seconds (32-bit), microseconds (32-bit)
constexpr unsigned kFramRTCLastCorr = 115;  // unsigned 32-bit seconds since 1970
constexpr unsigned kFramLine1 = 120;        // signed 32-bit line time, polarity byte
constexpr unsigned kFramLine2 = 126;
constexpr unsigned kFramMAC = 296;          // 6 bytes
constexpr unsigned kFramLineRecordSize = 5;

// 7-bit slave that holds `address`.
uint8_t FramSlave(unsigned address);

// `len` bytes from / to `address`, in chunks of at most 30 bytes. A write
// lowers the write protection around every chunk and leaves it high. 0 or -1.
int FRAMRead(unsigned address, unsigned len, void* data);
int FRAMWrite(unsigned address, unsigned len, const void* data);

// Records; 0 or -1.
int ReadI2CProdData(tstProdData* data);
int WriteI2CProdData(const tstProdData& data);
int ReadMAC(uint8_t* mac);  // 6 bytes
int WriteMAC(const uint8_t* mac);
int ReadRTCTrim(int8_t& trim);  // 0 on failure
int SaveRTCTrim(int8_t trim);
int ReadRTCDiff(timeval& diff);  // both fields 0 on failure
int SaveRTCDiff(const timeval& diff);
int ReadRTCLastCorrTime(uint32_t& seconds);  // 0 on failure
int SaveRTCLastCorrTime(uint32_t seconds);

// Clock-line records: line 1 selects the first record, any other number the
// second. The getters return the stored values without an error report (0
// when the FRAM cannot be read).
int32_t GetLineTime(int line);
uint8_t GetPolarity(int line);
int StoreLineTimeAndPol(int line, int32_t time, uint8_t polarity);
