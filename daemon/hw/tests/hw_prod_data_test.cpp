// Production data from its text file to the board's FRAM.
#include "daemon/hw/hw_prod_data.h"

#include <cstring>

#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "platform/io.h"
#include "src/proddata/prod_data.h"

namespace {

// The production-data text file, inside the simulated root.
constexpr const char* kFile = "/ram/ProductVersion.txt";

class HwProdDataTest : public hwtest::HwTest {
 protected:
  // /ram must exist for the file to be written there. The FRAM write-protect pin is exported as an
  // output at 1, the protected level.
  void SetUp() override {
    hwtest::HwTest::SetUp();
    plat::Mkdir("/ram", 0755);
    ASSERT_EQ(InitGPIOPin(kGpioFramWriteProtect, 1, 1), 0);
  }
};

// The record parsed from the file must match what reaches the FRAM byte for byte. A malformed
// second file makes WriteProductData return -1 and leaves the stored record as it was.
TEST_F(HwProdDataTest, FileRecordReachesTheFramAndABadFileLeavesItAlone) {
  WriteFile(kFile, "1234567890123456 35041200 HW-1.2 4.1.3.2.255.255.255.255 ABCDEFGHIJKLMNOP\n");
  tstProdData from_file{};
  ASSERT_EQ(GetProdDataFromFile(kFile, &from_file), 0);
  EXPECT_EQ(WriteProductData(kFile), 0);
  tstProdData board{};
  ASSERT_EQ(ReadI2CProdData(&board), 0);
  EXPECT_EQ(std::memcmp(&board, &from_file, sizeof(board)), 0);

  WriteFile(kFile, "short line\n");
  // Output printed while the malformed file is handled is captured and thrown away.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteProductData(kFile), -1);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(ReadI2CProdData(&board), 0);
  EXPECT_EQ(std::memcmp(&board, &from_file, sizeof(board)), 0);
}

}  // namespace
