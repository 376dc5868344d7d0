// The board's I2C bus "/dev/i2c-0": one process-wide handle shared by all
// threads, and the chunked register transfer used by the FPGA register file
// and the FRAM.
//
// Devices on the bus (7-bit addresses): FPGA 0x14, FRAM 0x52/0x53, RTC 0x68,
// display controller 0x3B.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

constexpr const char* kI2CBusDevice = "/dev/i2c-0";
// Largest number of data bytes in one message of a chunked transfer.
constexpr unsigned kI2CChunkSize = 30;
// Adapter settings made before every transfer: time-out in units of 10 ms,
// number of retries.
constexpr int kI2CTimeout = 2;
constexpr int kI2CRetries = 1;

// Opens the bus once; a second call with the handle open does nothing.
// 0, or -1 ("OpenI2CBus" via perror).
int OpenI2CBus();
// Closes the bus; the handle reads -1 afterwards.
void CloseI2CBus();
// The bus handle, -1 while closed.
int I2CHandle();

// Selects the slave for plain writes. Takes the 8-bit bus address (7-bit
// address shifted left by one). 0 or -1. Used inside I2CSlaveWrite, which
// keeps other threads off the bus until its write is done.
int SelectI2CDevice(uint8_t bus_address);

// Little-endian values (least significant byte first), as the FPGA and the
// FRAM store them, assembled byte by byte whatever the host's order.
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t LoadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// How a register-addressed device is reached in chunks of at most
// kI2CChunkSize data bytes. Each chunk names its start address in one or two
// address bytes (two: high byte first; one: the low 8 bits) and goes to the
// slave that `slave` gives for that start address.
struct I2CRegisterDevice {
  uint8_t (*slave)(unsigned address);  // 7-bit slave address
  unsigned address_bytes;              // 1 or 2
  const char* read_error_msg;          // logged when a read transfer fails
  const char* write_error_msg;         // logged when a write transfer fails
  const char* read_no_handle_msg;      // logged when reading with the bus closed
  const char* write_no_handle_msg;     // logged when writing with the bus closed
};

// Called around every write chunk (FRAM write protection); `after` learns
// whether the transfer succeeded.
struct I2CChunkHooks {
  void (*before)();
  void (*after)(bool ok);
};

// Address bytes of a chunk starting at `address`; returns their count.
size_t EncodeI2CRegisterAddress(const I2CRegisterDevice& dev, unsigned address, uint8_t* out);

// Reads `len` bytes starting at `address`: per chunk one combined transfer
// (address write, then read). 0 or -1 (earlier chunks stay read).
int I2CChunkedRead(const I2CRegisterDevice& dev, unsigned address, unsigned len, void* data);
// Writes `len` bytes starting at `address`: per chunk one write message of
// the address bytes and the data. 0 or -1 (earlier chunks stay written).
int I2CChunkedWrite(const I2CRegisterDevice& dev, unsigned address, unsigned len,
                    const void* data, const I2CChunkHooks* hooks = nullptr);

// Selects the slave (7-bit) with I2C_SLAVE and writes `len` bytes with a
// plain write. Every transfer of this layer holds one process-wide lock, so
// no other thread moves the slave between the two calls. Returns the count
// written or -1.
ssize_t I2CSlaveWrite(uint8_t slave, const void* buf, size_t len);

// One combined transfer to a slave: a write of `wlen` bytes, then (rlen > 0)
// a read of `rlen` bytes. Holds the bus lock. 0 or -1 (errno from ioctl).
int I2CTransfer(uint8_t slave, const uint8_t* wbuf, uint16_t wlen, uint8_t* rbuf, uint16_t rlen);
