// FPGA register functions against the simulated FPGA.
#include <cstring>
#include <functional>

#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/tests/hw_fixture.h"

namespace hwtest {
namespace {

// One formatting case: the ten raw bytes of a version block and the text expected from them.
struct VersionCase {
  uint8_t block[10];
  const char* text;
};

TEST(HwFpgaVersionTest, FormatsTheVersionBlock) {
  // The first six bytes print in reverse order (5,7,3,0,5,3 gives "350375"). Bytes 8, 7 and 6 give
  // "1.02", and ".0000" follows whatever the tenth byte holds. A byte of 10 prints as '0' + 10,
  // which is ':'.
  const VersionCase cases[] = {
      {{5, 7, 3, 0, 5, 3, 2, 0, 1, 7}, "350375 1.02.0000"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "000000 0.00.0000"},
      {{1, 2, 3, 4, 5, 6, 9, 8, 7, 0}, "654321 7.89.0000"},
      {{10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "00000: 0.00.0000"},  // each byte + '0'
  };
  for (const auto& c : cases) {
    char text[kFpgaVersionTextSize];
    // Filling the buffer with 'x' first makes an unwritten position or a missing terminator show
    // up in the string comparison.
    std::memset(text, 'x', sizeof text);
    FormatFPGAVersion(c.block, text);
    EXPECT_STREQ(text, c.text);
  }
}

using HwFpgaRegsTest = HwTest;

TEST_F(HwFpgaRegsTest, ReadsVersionAndIndexFromTheFpga) {
  // The tenth byte, 42, is not part of the text; ReadFPGAVersion hands it back as index.
  sim::FpgaVersionBlock version = {5, 7, 3, 0, 5, 3, 2, 0, 1, 42};
  sim::ConfigureFpga(board(), version);
  char text[kFpgaVersionTextSize] = {};
  uint8_t index = 0;
  ASSERT_EQ(ReadFPGAVersion(text, index), 0);
  EXPECT_STREQ(text, "350375 1.02.0000");
  EXPECT_EQ(index, 42);
  // The first bus message is the register address sent before the read: high byte 0, then 240.
  auto trace = sim::I2cTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].bytes, Bytes({0, 240}));
}

struct WriterCase {
  const char* name;
  std::function<int()> call;
  std::vector<std::vector<uint8_t>> messages;  // register high, low, data
};

// After the two register bytes, multi-byte values go least significant byte first: -2 becomes FE
// FF FF FF and 0x1234 becomes 34 12. WritePulse writes registers 36 and 40, one message each. The
// trace is cleared per case so each case sees only its own messages.
TEST_F(HwFpgaRegsTest, WritersSendTheirRegisterLeastSignificantByteFirst) {
  ConfigureFpga();
  const WriterCase cases[] = {
      {"control", [] { return WriteFPGAControl(0x10); }, {Bytes({0, 2, 0x10})}},
      {"dcf filter", [] { return WriteFPGA_DCFFilter(80); }, {Bytes({0, 20, 80})}},
      {"adjust -2", [] { return SetAdjustInterval(-2); }, {Bytes({0, 4, 0xFE, 0xFF, 0xFF, 0xFF})}},
      {"adjust bit 31",
       [] { return SetAdjustInterval(static_cast<int32_t>(0x80000000u | 1000u)); },
       {Bytes({0, 4, 0xE8, 0x03, 0x00, 0x80})}},
      {"osc", [] { return AdjustOsc(0x1234); }, {Bytes({0, 16, 0x34, 0x12})}},
      {"tc1 mode", [] { return WriteFPGATC1_Mode(5); }, {Bytes({0, 33, 5})}},
      {"pulse", [] { return WritePulse(1, 0x1122, 0x3344); },
       {Bytes({0, 36, 0x22, 0x11}), Bytes({0, 40, 0x44, 0x33})}},
      {"out1", [] { return SetOut1Frequency(0x01020304u); }, {Bytes({0, 46, 4, 3, 2, 1})}},
      {"irig status", [] { return WriteFPGA_TC_IRIG_STATUS(7, 1); }, {Bytes({0, 64, 7})}},
      {"irig output", [] { return WriteFPGA_TC_IRIG_OUTPUTLEVEL(8, 1); }, {Bytes({0, 66, 8})}},
      {"irig ref", [] { return WriteFPGA_TC_IRIG_REFLEVEL(9, 1); }, {Bytes({0, 67, 9})}},
      {"irig frame", [] { return WriteFPGA_TC_IRIG_FRAMESTART(3, 1); }, {Bytes({0, 68, 3})}},
      {"fsk", [] { return WriteDCFFSK_length(1, 0x0304); }, {Bytes({0, 69, 4, 3})}},
      {"main dcf", [] { return WriteMainDCF(0xA55A); }, {Bytes({0, 144, 0x5A, 0xA5})}},
      {"optical dcf", [] { return WriteOpticalLinkDCF(0x0102); }, {Bytes({0, 146, 2, 1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ClearI2cTrace();
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(WritesTo(kFpgaSlave), c.messages);
  }
  // The simulated FPGA keeps the last adjust interval written (the bit-31 case) and the oscillator
  // value, so the writes landed and were not merely sent.
  EXPECT_EQ(sim::FpgaAdjustInterval(board()), static_cast<int32_t>(0x80000000u | 1000u));
  EXPECT_EQ(sim::FpgaOscillatorValue(board()), 0x1234);
}

// For channel numbers other than 1 (0 and 2 here) these writers return 0 and put nothing on the
// bus.
TEST_F(HwFpgaRegsTest, TimeChannelWritersIgnoreOtherChannels) {
  ConfigureFpga();
  EXPECT_EQ(WritePulse(2, 1, 2), 0);
  EXPECT_EQ(WriteDCFFSK_length(0, 5), 0);
  EXPECT_EQ(WriteFPGA_TC_IRIG_STATUS(1, 2), 0);
  EXPECT_EQ(WriteFPGA_TC_IRIG_OUTPUTLEVEL(1, 2), 0);
  EXPECT_EQ(WriteFPGA_TC_IRIG_REFLEVEL(1, 2), 0);
  EXPECT_EQ(WriteFPGA_TC_IRIG_FRAMESTART(1, 2), 0);
  EXPECT_TRUE(sim::I2cTrace().empty());
}

TEST_F(HwFpgaRegsTest, ReadsStatusAndPhaseCounts) {
  ConfigureFpga();
  sim::SetFpgaPcbVersion(board(), 5);
  sim::SetFpgaReadyBits(board(), kFpgaStatusSynchIn2Ready);
  const uint8_t in1[4] = {0x78, 0x56, 0x34, 0x12};
  const uint8_t in2[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(sim::SetFpgaRegisters(board(), kFpgaRegSynchIn1, in1, 4), 0);
  ASSERT_EQ(sim::SetFpgaRegisters(board(), kFpgaRegSynchIn2, in2, 4), 0);

  // The status is the PCB version shifted left by three, ORed with the ready bits. Version 5 with
  // the SynchIn2 ready bit gives (5 << 3) | 0x02 = 42.
  EXPECT_EQ(ReadFPGAStatus(), (5 << 3) | 0x02);
  // The four register bytes 78 56 34 12 are read least significant first, giving 0x12345678.
  EXPECT_EQ(ReadFPGASynchIn1(), 0x12345678);
  EXPECT_EQ(ReadFPGASynchIn2(), 0xFFFFFFFFll);  // the largest count is not the error value
}

// Without ConfigureFpga the simulated FPGA does not answer, so each read and write returns -1.
TEST_F(HwFpgaRegsTest, UnconfiguredFpgaReportsErrors) {
  EXPECT_EQ(ReadFPGAStatus(), -1);
  EXPECT_EQ(ReadFPGASynchIn1(), -1);
  EXPECT_EQ(ReadFPGASynchIn2(), -1);
  char text[kFpgaVersionTextSize];
  uint8_t index = 0;
  EXPECT_EQ(ReadFPGAVersion(text, index), -1);
  EXPECT_EQ(WriteFPGAControl(0), -1);
  EXPECT_EQ(WritePulse(1, 1, 2), -1);
  // Each failure logs two lines: the transfer's ioctl message and then the calling function's own
  // message.
  for (const char* message :
       {"FPGARead:  ioctl I2C_RDWR", "ReadFPGAStatus: read error", "ReadFPGASynchIn1: read error",
        "ReadFPGASynchIn2: read error", "ReadFPGAVersion: read error",
        "FPGAWrite:  ioctl I2C_RDWR", "WriteFPGAControl: write error", "WritePulse: error1"}) {
    EXPECT_TRUE(Logged(std::string("ERROR: ") + message)) << message;
  }
  EXPECT_FALSE(Logged("WritePulse: error2"));  // the second register is not tried
}

}  // namespace
}  // namespace hwtest
