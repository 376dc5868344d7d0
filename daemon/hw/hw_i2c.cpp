// The shared I2C bus handle and the chunked register transfers.
#include "daemon/hw/hw_i2c.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Atomic so that I2CHandle can read it without the lock; it is changed only while BusMutex is
// held.
std::atomic<int> g_i2c_handle{-1};

std::mutex& BusMutex() {
  static std::mutex m;
  return m;
}

// Adapter time-out and retries, set before every transfer.
void PrepareI2CTransfer(int fd) {
  // With kI2CTimeout 2 in 10 ms units, the time-out is 20 ms, with one retry.
  plat::Ioctl(fd, I2C_TIMEOUT, static_cast<uintptr_t>(kI2CTimeout));
  plat::Ioctl(fd, I2C_RETRIES, static_cast<uintptr_t>(kI2CRetries));
}

// Performs `count` messages as one combined transfer; caller holds the lock.
int RunMessages(int fd, i2c_msg* msgs, uint32_t count) {
  PrepareI2CTransfer(fd);
  i2c_rdwr_ioctl_data data{};
  data.msgs = msgs;
  data.nmsgs = count;
  // I2C_RDWR runs all messages as one combined transfer, so no other master's traffic comes
  // between the address write and the read.
  return plat::Ioctl(fd, I2C_RDWR, &data) < 0 ? -1 : 0;
}

}  // namespace

int OpenI2CBus() {
  std::lock_guard<std::mutex> lock(BusMutex());
  if (g_i2c_handle.load(std::memory_order_relaxed) >= 0) return 0;
  int fd = plat::Open(kI2CBusDevice, O_RDWR);
  if (fd < 0) {
    perror("OpenI2CBus");
    return -1;
  }
  g_i2c_handle.store(fd, std::memory_order_relaxed);
  return 0;
}

void CloseI2CBus() {
  std::lock_guard<std::mutex> lock(BusMutex());
  // The handle reads -1 before the descriptor is closed, so a caller that checks I2CHandle no
  // longer gets the old descriptor.
  int fd = g_i2c_handle.exchange(-1, std::memory_order_relaxed);
  if (fd >= 0) plat::Close(fd);
}

int I2CHandle() { return g_i2c_handle.load(std::memory_order_relaxed); }

int SelectI2CDevice(uint8_t bus_address) {
  int fd = I2CHandle();
  if (fd < 0) return -1;
  // Takes the 8-bit form and shifts it back: I2CSlaveWrite passes 0x68 << 1 = 0xD0, which becomes
  // 0x68 again.
  uintptr_t slave = bus_address >> 1;
  return plat::Ioctl(fd, I2C_SLAVE, slave) < 0 ? -1 : 0;
}

ssize_t I2CSlaveWrite(uint8_t slave, const void* buf, size_t len) {
  // SelectI2CDevice takes no lock of its own, so it is called here with BusMutex held. The select
  // and the write therefore reach the same slave.
  std::lock_guard<std::mutex> lock(BusMutex());
  int fd = I2CHandle();
  if (fd < 0) return -1;
  PrepareI2CTransfer(fd);
  if (SelectI2CDevice(static_cast<uint8_t>(slave << 1)) != 0) return -1;
  return plat::Write(fd, buf, len);
}

int I2CTransfer(uint8_t slave, const uint8_t* wbuf, uint16_t wlen, uint8_t* rbuf, uint16_t rlen) {
  std::lock_guard<std::mutex> lock(BusMutex());
  int fd = I2CHandle();
  if (fd < 0) return -1;
  i2c_msg msgs[2] = {};
  msgs[0].addr = slave;
  msgs[0].flags = 0;
  msgs[0].len = wlen;
  msgs[0].buf = const_cast<uint8_t*>(wbuf);  // a write message is only read by the driver
  uint32_t count = 1;
  // With rlen 0 only the write message is sent, which is how the chunked write sends its data.
  if (rlen > 0) {
    msgs[1].addr = slave;
    msgs[1].flags = I2C_M_RD;
    msgs[1].len = rlen;
    msgs[1].buf = rbuf;
    count = 2;
  }
  return RunMessages(fd, msgs, count);
}

size_t EncodeI2CRegisterAddress(const I2CRegisterDevice& dev, unsigned address, uint8_t* out) {
  // Two bytes go high first: FPGA register 240 becomes 0x00 0xF0. One byte keeps the low 8 bits:
  // FRAM address 296 becomes 0x28.
  if (dev.address_bytes == 2) {
    out[0] = static_cast<uint8_t>(address >> 8);
    out[1] = static_cast<uint8_t>(address);
    return 2;
  }
  out[0] = static_cast<uint8_t>(address);
  return 1;
}

int I2CChunkedRead(const I2CRegisterDevice& dev, unsigned address, unsigned len, void* data) {
  if (I2CHandle() < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, dev.read_no_handle_msg);
    return -1;
  }
  auto* out = static_cast<uint8_t*>(data);
  // A len of 72 gives three chunks of 30, 30 and 12 bytes starting at offsets 0, 30 and 60. A len
  // of 0 sends nothing and returns 0.
  for (unsigned done = 0; done < len; done += kI2CChunkSize) {
    unsigned n = len - done < kI2CChunkSize ? len - done : kI2CChunkSize;
    uint8_t addr[2];
    size_t alen = EncodeI2CRegisterAddress(dev, address + done, addr);
    // Each chunk takes the bus lock on its own, so other threads' transfers can run between
    // chunks.
    if (I2CTransfer(dev.slave(address + done), addr, static_cast<uint16_t>(alen), out + done,
                    static_cast<uint16_t>(n)) != 0) {
      PrintLogMsg(LOG_TYPE_ERROR, dev.read_error_msg);
      return -1;
    }
  }
  return 0;
}

int I2CChunkedWrite(const I2CRegisterDevice& dev, unsigned address, unsigned len,
                    const void* data, const I2CChunkHooks* hooks) {
  if (I2CHandle() < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, dev.write_no_handle_msg);
    return -1;
  }
  const auto* in = static_cast<const uint8_t*>(data);
  for (unsigned done = 0; done < len; done += kI2CChunkSize) {
    unsigned n = len - done < kI2CChunkSize ? len - done : kI2CChunkSize;
    // Room for two address bytes plus a full chunk.
    uint8_t msg[2 + kI2CChunkSize];
    size_t alen = EncodeI2CRegisterAddress(dev, address + done, msg);
    for (unsigned i = 0; i < n; ++i) msg[alen + i] = in[done + i];
    if (hooks != nullptr) hooks->before();
    bool ok = I2CTransfer(dev.slave(address + done), msg, static_cast<uint16_t>(alen + n), nullptr,
                          0) == 0;
    // The after hook runs even when the transfer failed, before the error return, so the FRAM
    // protection line is raised again.
    if (hooks != nullptr) hooks->after(ok);
    if (!ok) {
      PrintLogMsg(LOG_TYPE_ERROR, dev.write_error_msg);
      return -1;
    }
  }
  return 0;
}
