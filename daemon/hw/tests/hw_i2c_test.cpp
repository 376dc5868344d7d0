// The shared bus handle and the chunked transfers, seen on the simulated bus.
#include <functional>

#include "daemon/hw/hw_display.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_rtc.h"
#include "daemon/hw/tests/hw_fixture.h"

namespace hwtest {
namespace {

// Two-byte register addresses go high byte first. One-byte devices send only the low 8 bits, so
// 296 becomes 40. FramSlave gives 0x52 for addresses 0..255 and 0x53 for 256..511.
TEST(HwI2cAddressTest, RegisterAddressBytes) {
  const I2CRegisterDevice two = {nullptr, 2, "", "", "", ""};
  const I2CRegisterDevice one = {nullptr, 1, "", "", "", ""};
  uint8_t out[2] = {};
  ASSERT_EQ(EncodeI2CRegisterAddress(two, 0x1234, out), 2u);
  EXPECT_EQ(out[0], 0x12);  // high byte first
  EXPECT_EQ(out[1], 0x34);
  ASSERT_EQ(EncodeI2CRegisterAddress(one, 296, out), 1u);
  EXPECT_EQ(out[0], 40);  // low 8 bits
  EXPECT_EQ(FramSlave(0), 0x52);
  EXPECT_EQ(FramSlave(255), 0x52);
  EXPECT_EQ(FramSlave(256), 0x53);
  EXPECT_EQ(FramSlave(511), 0x53);
}

using HwI2cTest = HwTest;

// Opening an already open bus keeps the same descriptor, and closing sets the shared handle back
// to -1.
TEST_F(HwI2cTest, OpenTwiceKeepsTheHandleAndCloseResetsIt) {
  int fd = I2CHandle();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenI2CBus(), 0);
  EXPECT_EQ(I2CHandle(), fd);
  CloseI2CBus();
  EXPECT_EQ(I2CHandle(), -1);
}

// Each write message carries at most 30 data bytes behind its own two register bytes. So 31 bytes
// at 100 become 0,100 plus 30 bytes (32 in all), then 0,130 plus the last byte.
TEST_F(HwI2cTest, ThirtyOneBytesToTheFpgaTravelInTwoMessages) {
  ConfigureFpga();
  uint8_t data[31];
  for (int i = 0; i < 31; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_EQ(FPGAWrite(100, 31, data), 0);

  auto writes = WritesTo(kFpgaSlave);
  ASSERT_EQ(writes.size(), 2u);
  ASSERT_EQ(writes[0].size(), 32u);
  EXPECT_EQ(writes[0][0], 0);
  EXPECT_EQ(writes[0][1], 100);
  EXPECT_EQ(std::vector<uint8_t>(writes[0].begin() + 2, writes[0].end()),
            std::vector<uint8_t>(data, data + 30));
  EXPECT_EQ(writes[1], Bytes({0, 130, 0xA0 + 30}));

  // Read back: two combined transfers (address, then data) of 30 and 1 bytes.
  sim::ClearI2cTrace();
  uint8_t back[31] = {};
  ASSERT_EQ(FPGARead(100, 31, back), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 31), std::vector<uint8_t>(data, data + 31));
  // Each read chunk is an address write followed by a read: four messages for chunks of 30 and 1
  // bytes.
  auto trace = sim::I2cTrace();
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].bytes, Bytes({0, 100}));
  EXPECT_TRUE(trace[1].read);
  EXPECT_EQ(trace[1].bytes.size(), 30u);
  EXPECT_EQ(trace[2].bytes, Bytes({0, 130}));
  EXPECT_EQ(trace[3].bytes.size(), 1u);
}

// A refused chunk ends the write with -1. Chunks sent before it stay: registers 200..229 hold
// 1..30, and 230 is untouched.
TEST_F(HwI2cTest, FailingChunkEndsTheWriteAndKeepsEarlierChunks) {
  ConfigureFpga();
  uint8_t data[60];
  for (int i = 0; i < 60; ++i) data[i] = static_cast<uint8_t>(i + 1);
  // The register file ends at 255: the second chunk (230..259) is refused.
  EXPECT_EQ(FPGAWrite(200, 60, data), -1);
  EXPECT_TRUE(Logged("ERROR: FPGAWrite:  ioctl I2C_RDWR"));
  auto regs = sim::ReadFpga(board()).registers;
  EXPECT_EQ(regs[200], 1);
  EXPECT_EQ(regs[229], 30);
  EXPECT_EQ(regs[230], 0);
}

// A FRAM read is a single address byte written to 0x53, then a 6-byte read from the same slave.
TEST_F(HwI2cTest, FramReadAt296GoesToTheUpperSlaveWithAddressByte40) {
  uint8_t mac[6];
  ASSERT_EQ(FRAMRead(296, 6, mac), 0);
  auto trace = sim::I2cTrace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].address, 0x53);
  EXPECT_EQ(trace[0].bytes, Bytes({40}));
  EXPECT_TRUE(trace[1].read);
  EXPECT_EQ(trace[1].address, 0x53);
  EXPECT_EQ(trace[1].bytes.size(), 6u);
}

// With the bus closed nothing reaches the trace. The cases record the texts logged: FPGARead logs
// the FPGAWrite missing-handle text, while FRAMRead and RTCRead log their ioctl text.
TEST_F(HwI2cTest, ClosedBusRefusesEveryTransfer) {
  CloseI2CBus();
  uint8_t buf[4] = {1, 2, 3, 4};
  struct Case {
    const char* message;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"FPGAWrite: no I2CHandle", [&] { return FPGAWrite(2, 1, buf); }},
      {"FPGAWrite: no I2CHandle", [&] { return FPGARead(1, 1, buf); }},
      {"FRAMWrite: no I2CHandle", [&] { return FRAMWrite(100, 1, buf); }},
      {"FRAMRead:  ioctl I2C_RDWR", [&] { return FRAMRead(100, 1, buf); }},
      {"RTCWrite: no I2CHandle", [&] { return RTCWrite(7, 1, buf); }},
      {"RTCRead:  ioctl I2C_RDWR", [&] { return RTCRead(0, 1, buf); }},
      {"DisplayWrite: no I2CHandle", [&] { return DisplayWrite(0, 4, buf); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.call(), -1);
    EXPECT_TRUE(Logged(std::string("ERROR: ") + c.message));
  }
  EXPECT_TRUE(sim::I2cTrace().empty());
}

}  // namespace
}  // namespace hwtest
