// The I2C bus device: i2c-dev calls, addressing, the message trace.
#include <gtest/gtest.h>

#include "sim/board/fram.h"
#include "sim/board/i2c_bus.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

class I2cBusTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The trace is cleared first, so the sizes checked below count only this test's messages.
    ClearI2cTrace();
    bus_ = Open("/dev/i2c-0");
    ASSERT_TRUE(bus_);
  }
  std::unique_ptr<Device> bus_;
};

TEST_F(I2cBusTest, AdapterSettingsAreKept) {
  // Timeout and retry count are only stored and can be read back through the bus device's
  // accessors.
  EXPECT_EQ(bus_->Ioctl(I2C_TIMEOUT, 2), 0);
  EXPECT_EQ(bus_->Ioctl(I2C_RETRIES, 1), 0);
  // The cast reaches those accessors, which the plain Device interface lacks.
  auto* bus = dynamic_cast<I2cBusDevice*>(bus_.get());
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->timeout(), 2u);
  EXPECT_EQ(bus->retries(), 1u);
}

TEST_F(I2cBusTest, NobodyAtAnAddressFailsWithEnxio) {
  errno = 0;
  // With no chip at 0x21 the write fails with ENXIO.
  EXPECT_EQ(I2cWrite(*bus_, 0x21, {0x00, 0x01}), -1);
  EXPECT_EQ(errno, ENXIO);
  // write() without a selected slave
  uint8_t byte = 0;
  // Also ENXIO: a plain write() issued before any slave address is chosen with I2C_SLAVE.
  EXPECT_EQ(bus_->Write(&byte, 1), -1);
  EXPECT_EQ(errno, ENXIO);
  // 7-bit addresses only
  EXPECT_EQ(bus_->Ioctl(I2C_SLAVE, 0xA4), -1);
  EXPECT_EQ(errno, EINVAL);
  // An unknown request gives ENOTTY.
  EXPECT_EQ(bus_->Ioctl(0x0799, 0), -1);
  EXPECT_EQ(errno, ENOTTY);
}

TEST_F(I2cBusTest, TransferStopsAtTheFirstRefusedMessage) {
  // FRAM read of address 5, then a message to an absent chip, then another read.
  uint8_t address[1] = {5};
  uint8_t first[2] = {};
  uint8_t last[2] = {};
  // The messages run in order; the second addresses a chip that is absent.
  i2c_msg msgs[3] = {{kFramLowAddress, 0, 1, address},
                     {0x22, I2C_M_RD, 2, first},
                     {kFramLowAddress, I2C_M_RD, 2, last}};
  i2c_rdwr_ioctl_data data{msgs, 3};
  EXPECT_EQ(bus_->Ioctl(I2C_RDWR, reinterpret_cast<uintptr_t>(&data)), -1);
  EXPECT_EQ(errno, ENXIO);
  std::vector<I2cTraceEntry> trace = I2cTrace();
  // Only two entries are traced, the acked address write and the refused message, because the
  // third message is never sent.
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_TRUE(trace[0].acked);
  EXPECT_EQ(trace[1].address, 0x22);
  EXPECT_FALSE(trace[1].acked);

  // More than I2C_RDWR_IOCTL_MAX_MSGS messages are rejected with EINVAL.
  data.nmsgs = I2C_RDWR_IOCTL_MAX_MSGS + 1;
  EXPECT_EQ(bus_->Ioctl(I2C_RDWR, reinterpret_cast<uintptr_t>(&data)), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(I2cBusTest, TraceRecordsEachMessageWithItsBytes) {
  std::vector<uint8_t> out;
  // A read is traced as two messages: the address write, then the 3-byte read.
  ASSERT_EQ(I2cRead(*bus_, kFramHighAddress, {40}, 3, &out), 2);
  std::vector<I2cTraceEntry> trace = I2cTrace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].address, kFramHighAddress);
  EXPECT_FALSE(trace[0].read);
  EXPECT_EQ(trace[0].bytes, std::vector<uint8_t>({40}));
  EXPECT_TRUE(trace[1].read);
  EXPECT_EQ(trace[1].bytes.size(), 3u);
  ClearI2cTrace();
  EXPECT_TRUE(I2cTrace().empty());
}

}  // namespace
}  // namespace sim
