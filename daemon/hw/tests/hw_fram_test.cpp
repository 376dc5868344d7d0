// FRAM transfers, write protection and the records kept in the FRAM.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "sim/board/fram.h"
#include "sim/board/gpio.h"

namespace hwtest {
namespace {

// Helpers that look at the simulated FRAM contents and at the write-protect GPIO level directly,
// without the code under test.
class HwFramTest : public HwTest {
 protected:
  // A copy of n bytes of the simulated FRAM, starting at address.
  std::vector<uint8_t> Fram(size_t address, size_t n) {
    auto all = sim::ReadFram(board());
    return std::vector<uint8_t>(all.begin() + address, all.begin() + address + n);
  }
  int WriteProtect() { return sim::GetGpio(board(), kGpioFramWriteProtect); }
  // The board can no longer store anything in its memory.
  void BreakFramStore() { ASSERT_EQ(sim::SetFramFault(board(), true), 0); }
};

// With the protect line at 1, a raw transfer to the lower FRAM slave returns -1. The byte at 100
// is inverted in the message, so any write that got through would change it.
TEST_F(HwFramTest, ProtectedChipRefusesARawWrite) {
  ASSERT_EQ(WriteProtect(), 1);
  auto before = Fram(100, 1);
  const uint8_t msg[2] = {100, static_cast<uint8_t>(before[0] ^ 0xFF)};
  EXPECT_EQ(I2CTransfer(kFramSlaveLow, msg, 2, nullptr, 0), -1);
  EXPECT_EQ(Fram(100, 1), before);
}

// The 40 bytes go out in chunks of 30 and 10. Only the second chunk, starting at 270, is addressed
// to the upper slave: one address byte 14 (270 - 256) plus 10 data bytes, 11 in all. The protect
// line ends at 1 again.
TEST_F(HwFramTest, WriteLowersProtectionOnlyWhileWriting) {
  uint8_t data[40];
  for (int i = 0; i < 40; ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
  ASSERT_EQ(FRAMWrite(240, 40, data), 0);
  EXPECT_EQ(Fram(240, 40), std::vector<uint8_t>(data, data + 40));
  EXPECT_EQ(WriteProtect(), 1);
  // The chunk at 270 belongs to the upper slave, address byte 14.
  auto writes = WritesTo(kFramSlaveHigh);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 11u);
  EXPECT_EQ(writes[0][0], 14);
}

// With the simulated store broken, FRAMWrite logs its ioctl error and WriteMAC then logs its own.
// The protect line is back at 1 even on this path.
TEST_F(HwFramTest, FailedWriteReportsAndRaisesProtectionAgain) {
  BreakFramStore();
  const uint8_t mac[6] = {0x02, 0x4B, 0x7E, 1, 2, 3};
  EXPECT_EQ(WriteMAC(mac), -1);
  EXPECT_TRUE(Logged("ERROR: FRAMWrite:  ioctl I2C_RDWR"));
  EXPECT_TRUE(Logged("ERROR: WriteMAC: error FRAM Write"));
  EXPECT_EQ(WriteProtect(), 1);
}

// Each record is written, read back and checked raw at its FRAM address: production data at 0, MAC
// at 296, RTC diff at 101 and last correction time at 115.
TEST_F(HwFramTest, RecordsRoundTrip) {
  tstProdData prod{};
  const uint8_t code[8] = {4, 1, 3, 2, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(prod.abyHWCode, code, 8);
  std::memcpy(prod.szProdNbr, "0000123456789012", 16);
  std::memcpy(prod.szArtNbr, "35041200", 8);
  ASSERT_EQ(WriteI2CProdData(prod), 0);
  tstProdData back{};
  ASSERT_EQ(ReadI2CProdData(&back), 0);
  EXPECT_EQ(std::memcmp(&prod, &back, sizeof prod), 0);
  EXPECT_EQ(Fram(0, 8), std::vector<uint8_t>(code, code + 8));

  const uint8_t mac[6] = {0x02, 0x4B, 0x7E, 0x12, 0x34, 0x56};
  uint8_t mac_back[6] = {};
  ASSERT_EQ(WriteMAC(mac), 0);
  ASSERT_EQ(ReadMAC(mac_back), 0);
  EXPECT_EQ(std::memcmp(mac, mac_back, 6), 0);
  EXPECT_EQ(Fram(296, 6), std::vector<uint8_t>(mac, mac + 6));

  int8_t trim = 0;
  ASSERT_EQ(SaveRTCTrim(-5), 0);
  ASSERT_EQ(ReadRTCTrim(trim), 0);
  EXPECT_EQ(trim, -5);

  timeval diff{-3, 250000};
  timeval diff_back{};
  ASSERT_EQ(SaveRTCDiff(diff), 0);
  ASSERT_EQ(ReadRTCDiff(diff_back), 0);
  EXPECT_EQ(diff_back.tv_sec, -3);
  EXPECT_EQ(diff_back.tv_usec, 250000);
  // tv_sec -3 is stored as FD FF FF FF and tv_usec 250000 (0x0003D090) as 90 D0 03 00, each as 32
  // bits little endian.
  EXPECT_EQ(Fram(101, 8), Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0x90, 0xD0, 0x03, 0x00}));

  uint32_t corr = 0;
  ASSERT_EQ(SaveRTCLastCorrTime(0xF0000001u), 0);
  ASSERT_EQ(ReadRTCLastCorrTime(corr), 0);
  EXPECT_EQ(corr, 0xF0000001u);
  EXPECT_EQ(Fram(115, 4), Bytes({0x01, 0x00, 0x00, 0xF0}));
}

TEST_F(HwFramTest, LineRecordsSelectLineTwoForAnyOtherNumber) {
  ASSERT_EQ(StoreLineTimeAndPol(1, 0x01020304, 1), 0);
  ASSERT_EQ(StoreLineTimeAndPol(2, -7, 0), 0);
  EXPECT_EQ(Fram(120, 5), Bytes({4, 3, 2, 1, 1}));
  EXPECT_EQ(Fram(126, 5), Bytes({0xF9, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(GetLineTime(1), 0x01020304);
  EXPECT_EQ(GetPolarity(1), 1);
  for (int line : {2, 0, 3, -1}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(GetLineTime(line), -7);
    EXPECT_EQ(GetPolarity(line), 0);
  }
  ASSERT_EQ(StoreLineTimeAndPol(7, 99, 2), 0);
  EXPECT_EQ(GetLineTime(2), 99);
  EXPECT_EQ(GetPolarity(2), 2);
  EXPECT_EQ(GetLineTime(1), 0x01020304);  // line 1 untouched
}

// With the bus closed each reader and saver returns -1 and logs. The readers also zero their
// reference outputs: trim 9 becomes 0, diff {5, 6} becomes {0, 0} and corr 7 becomes 0.
// ReadRTCDiff runs before SaveRTCDiff, so the saver receives the already zeroed diff.
TEST_F(HwFramTest, RecordReadersReportAndClearOnFailure) {
  CloseI2CBus();
  int8_t trim = 9;
  timeval diff{5, 6};
  uint32_t corr = 7;
  uint8_t mac[6];
  tstProdData prod;
  struct Case {
    const char* message;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"ReadRTCTrim: no trim value", [&] { return ReadRTCTrim(trim); }},
      {"ReadRTCDiff: no diff", [&] { return ReadRTCDiff(diff); }},
      {"ReadRTCLastCorrTime: no time", [&] { return ReadRTCLastCorrTime(corr); }},
      {"ReadMAC: error FRAM Read", [&] { return ReadMAC(mac); }},
      {"ReadI2CProdData: error FRAM Read", [&] { return ReadI2CProdData(&prod); }},
      {"SaveRTCTrim: unable to store trim value", [&] { return SaveRTCTrim(1); }},
      {"SaveRTCDiff: unable to store diff", [&] { return SaveRTCDiff(diff); }},
      {"SaveRTCLastCorrTime: unable to store time", [&] { return SaveRTCLastCorrTime(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.call(), -1);
    EXPECT_TRUE(Logged(std::string("ERROR: ") + c.message));
  }
  EXPECT_EQ(trim, 0);
  EXPECT_EQ(diff.tv_sec, 0);
  EXPECT_EQ(diff.tv_usec, 0);
  EXPECT_EQ(corr, 0u);
}

}  // namespace
}  // namespace hwtest
