// The board's I2C bus "/dev/i2c-0" with the chips on it: FPGA register file,
// FRAM, RTC and display controller. The bus device takes the i2c-dev calls of
// the programs (I2C_SLAVE + write/read, I2C_RDWR with struct i2c_msg) and
// hands each message to the chip at its address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/device.h"

namespace sim {

// One chip on the bus. A message either is acknowledged (true) or not (false,
// the master sees a NAK). Per-process state such as the register pointer that
// a write message leaves for the next read lives in the object.
class I2cSlave {
 public:
  virtual ~I2cSlave() = default;
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  virtual bool Read(uint8_t* data, size_t n) = 0;
};

class I2cBusDevice : public Device {
 public:
  explicit I2cBusDevice(const Board& board);

  ssize_t Read(void* buf, size_t n) override;
  ssize_t Write(const void* buf, size_t n) override;
  int Ioctl(unsigned long request, uintptr_t arg) override;

  // Values set with I2C_TIMEOUT (units of 10 ms) and I2C_RETRIES.
  unsigned long timeout() const { return timeout_; }
  unsigned long retries() const { return retries_; }

 private:
  // One message to one address; 0 or an errno value (ENXIO: nobody answers
  // at the address, EIO: the chip refused the message).
  int Transfer(uint16_t address, bool read, uint8_t* data, size_t n);
  int ReadWrite(uintptr_t arg);

  // The threads of a process share one descriptor; like the adapter lock of
  // the kernel, one call at a time goes onto the bus.
  std::mutex mutex_;
  std::map<uint16_t, std::unique_ptr<I2cSlave>> slaves_;
  int slave_address_ = -1;
  unsigned long timeout_ = 0;
  unsigned long retries_ = 0;
};

// Trace of the messages of this process on the bus, oldest first, for tests.
// Holds the last kI2cTraceCapacity messages.
struct I2cTraceEntry {
  uint16_t address = 0;
  bool read = false;
  bool acked = false;
  std::vector<uint8_t> bytes;  // written bytes, or the bytes read
};
constexpr size_t kI2cTraceCapacity = 4096;
std::vector<I2cTraceEntry> I2cTrace();
void ClearI2cTrace();

}  // namespace sim
