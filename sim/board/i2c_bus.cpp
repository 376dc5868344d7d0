/*
 * Routes i2c-dev calls to in-process chip models keyed by 7-bit address, and records each message
 * in a bounded, process-wide trace. Plain read and write go to the address chosen with I2C_SLAVE,
 * while I2C_RDWR sends a list of messages that each carry their own address. Both paths funnel
 * into Transfer, which looks up the chip, calls its Read or Write and logs the outcome. The device
 * mutex keeps one call on the bus at a time; the trace has its own mutex, shared by all bus
 * devices of the process.
 */
#include "sim/board/i2c_bus.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <deque>
#include <mutex>

#include "sim/board/display.h"
#include "sim/board/fpga.h"
#include "sim/board/fram.h"
#include "sim/board/rtc.h"

namespace sim {

namespace {

constexpr size_t kMaxMessageLength = 8192;  // as the kernel's i2c-dev

std::mutex g_trace_mutex;
std::deque<I2cTraceEntry>& TraceStore() {
  static std::deque<I2cTraceEntry> trace;
  return trace;
}

void AddTrace(uint16_t address, bool read, bool acked, const uint8_t* data, size_t n) {
  I2cTraceEntry entry;
  entry.address = address;
  entry.read = read;
  entry.acked = acked;
  // A read that was not acknowledged records no bytes, since its buffer was never filled; writes
  // always keep what was sent.
  if (acked || !read) entry.bytes.assign(data, data + n);
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  auto& trace = TraceStore();
  trace.push_back(std::move(entry));
  while (trace.size() > kI2cTraceCapacity) trace.pop_front();
}

}  // namespace

std::vector<I2cTraceEntry> I2cTrace() {
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  const auto& trace = TraceStore();
  return std::vector<I2cTraceEntry>(trace.begin(), trace.end());
}

void ClearI2cTrace() {
  std::lock_guard<std::mutex> lock(g_trace_mutex);
  TraceStore().clear();
}

I2cBusDevice::I2cBusDevice(const Board& board) {
  // The two FRAM halves are separate slave objects, each with its own pointer; the high one adds
  // 256 to each address it receives.
  slaves_[kFpgaAddress] = MakeFpgaSlave(board);
  slaves_[kFramLowAddress] = MakeFramSlave(board, 0);
  slaves_[kFramHighAddress] = MakeFramSlave(board, 256);
  slaves_[kRtcAddress] = MakeRtcSlave(board);
  slaves_[kDisplayAddress] = MakeDisplaySlave(board);
}

int I2cBusDevice::Transfer(uint16_t address, bool read, uint8_t* data, size_t n) {
  auto it = slaves_.find(address);
  if (it == slaves_.end()) {
    AddTrace(address, read, false, data, n);
    // An unknown address is still traced, as an unacknowledged message.
    return ENXIO;
  }
  bool acked = read ? it->second->Read(data, n) : it->second->Write(data, n);
  AddTrace(address, read, acked, data, n);
  return acked ? 0 : EIO;
}

ssize_t I2cBusDevice::Read(void* buf, size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Longer requests are cut to 8192 bytes, and that shorter count is what the call returns.
  if (n > kMaxMessageLength) n = kMaxMessageLength;
  if (slave_address_ < 0) {
    errno = ENXIO;
    return -1;
  }
  int err = Transfer(static_cast<uint16_t>(slave_address_), true, static_cast<uint8_t*>(buf), n);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return static_cast<ssize_t>(n);
}

ssize_t I2cBusDevice::Write(const void* buf, size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (n > kMaxMessageLength) n = kMaxMessageLength;
  if (slave_address_ < 0) {
    errno = ENXIO;
    return -1;
  }
  // The copy gives Transfer a writable buffer without touching the caller's const data.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + n);
  int err = Transfer(static_cast<uint16_t>(slave_address_), false, bytes.data(), n);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return static_cast<ssize_t>(n);
}

int I2cBusDevice::ReadWrite(uintptr_t arg) {
  const auto* request = reinterpret_cast<const i2c_rdwr_ioctl_data*>(arg);
  if (request == nullptr || (request->nmsgs > 0 && request->msgs == nullptr)) {
    errno = EFAULT;
    return -1;
  }
  if (request->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
    errno = EINVAL;
    return -1;
  }
  // All messages are checked before the first is sent, so a bad length in the last one leaves the
  // bus untouched.
  for (uint32_t i = 0; i < request->nmsgs; ++i) {
    if (request->msgs[i].len > kMaxMessageLength ||
        (request->msgs[i].len > 0 && request->msgs[i].buf == nullptr)) {
      errno = EINVAL;
      return -1;
    }
  }
  // The messages run in order; the first refused one ends the transfer, and
  // what the earlier ones wrote stays written.
  for (uint32_t i = 0; i < request->nmsgs; ++i) {
    i2c_msg& msg = request->msgs[i];
    int err = Transfer(msg.addr, (msg.flags & I2C_M_RD) != 0, msg.buf, msg.len);
    if (err != 0) {
      errno = err;
      return -1;
    }
  }
  return static_cast<int>(request->nmsgs);
}

int I2cBusDevice::Ioctl(unsigned long request, uintptr_t arg) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (request) {
    case I2C_RETRIES:
      // Both values are only stored for the accessors; transfers do not use them.
      retries_ = static_cast<unsigned long>(arg);
      return 0;
    case I2C_TIMEOUT:
      timeout_ = static_cast<unsigned long>(arg);
      return 0;
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE:
      // Only 7-bit addresses fit: 0x80 and above give EINVAL and keep the previous address.
      if (arg > 0x7F) {
        errno = EINVAL;
        return -1;
      }
      slave_address_ = static_cast<int>(arg);
      return 0;
    case I2C_FUNCS: {
      auto* funcs = reinterpret_cast<unsigned long*>(arg);
      if (funcs == nullptr) {
        errno = EFAULT;
        return -1;
      }
      *funcs = I2C_FUNC_I2C;
      return 0;
    }
    case I2C_RDWR:
      // ReadWrite runs with mutex_ already held, so it must not take that mutex again.
      return ReadWrite(arg);
    default:
      errno = ENOTTY;
      return -1;
  }
}

}  // namespace sim
