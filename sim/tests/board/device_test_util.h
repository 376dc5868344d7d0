// Helpers of the device tests: a device root with the board's devices opened
// directly through sim::OpenDevice, and I2C transfers as the programs make them.
#pragma once

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/device.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"

namespace sim {

class DeviceTest : public SimRootTest {
 protected:
  // Opens a device that must exist now.
  std::unique_ptr<Device> Open(const std::string& path, int flags = O_RDWR) {
    int error = 0;
    std::unique_ptr<Device> device = OpenDevice(board(), path, flags, &error);
    EXPECT_TRUE(device != nullptr) << path << ": error " << error;
    return device;
  }
  // The error of an open that must fail (0 if it did not).
  int OpenError(const std::string& path, int flags = O_RDWR) {
    int error = 0;
    std::unique_ptr<Device> device = OpenDevice(board(), path, flags, &error);
    return device ? 0 : error;
  }
  void SetModules(const std::string& lines) { Put(board().StatePath("modules"), lines); }
  // Creates a device node as mknod leaves it: a file of the root.
  void MakeNode(const std::string& path) { Put(HostPath(path), ""); }
  // Writes a host file, creating its folder.
  static void Put(const std::string& host_path, const std::string& content) {
    ASSERT_TRUE(MakeDirs(DirName(host_path)));
    ASSERT_TRUE(WriteWholeFile(host_path, content));
  }
  bool EventLogged(const std::string& text) {
    std::string log;
    ReadWholeFile(board().StatePath("events.log"), &log);
    return log.find(text) != std::string::npos;
  }
};

// One write message of a combined transfer; returns the ioctl's result and
// leaves errno.
inline int I2cWrite(Device& bus, uint16_t address, std::vector<uint8_t> bytes) {
  i2c_msg msg{address, 0, static_cast<uint16_t>(bytes.size()), bytes.data()};
  i2c_rdwr_ioctl_data data{&msg, 1};
  return bus.Ioctl(I2C_RDWR, reinterpret_cast<uintptr_t>(&data));
}

// A write of the register address, then a read of n bytes, in one transfer.
inline int I2cRead(Device& bus, uint16_t address, std::vector<uint8_t> reg, size_t n,
                   std::vector<uint8_t>* out) {
  out->assign(n, 0);
  i2c_msg msgs[2] = {{address, 0, static_cast<uint16_t>(reg.size()), reg.data()},
                     {address, I2C_M_RD, static_cast<uint16_t>(n), out->data()}};
  i2c_rdwr_ioctl_data data{msgs, 2};
  return bus.Ioctl(I2C_RDWR, reinterpret_cast<uintptr_t>(&data));
}

// I2C_SLAVE and one write(), as the display and RTC writers do.
inline ssize_t I2cSelectAndWrite(Device& bus, uint16_t address, const std::vector<uint8_t>& bytes) {
  if (bus.Ioctl(I2C_SLAVE, address) != 0) return -1;
  return bus.Write(bytes.data(), bytes.size());
}

}  // namespace sim
