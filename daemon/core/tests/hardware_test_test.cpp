// The manufacturing test sequence on paths that need no waiting: the test
// program is present and the production data decides.
#include <unistd.h>

#include <cstring>
#include <string>

#include "daemon/core/hardware_test.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "sim/board/fram.h"

namespace hwtest {
namespace {

// Before each test the fixture places a shell script at the test program's path, so the sequence
// always finds the program present.
class HwTestModeTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    WriteFile("/ram/orb7710hwtest", "#!/bin/sh\n");
  }
  // True when the board's command journal contains the text anywhere; this is how the tests see
  // whether the sequence started the test program.
  bool Journaled(const std::string& command) {
    return FileHolds(board().StatePath(sim::kJournal), command);
  }
  bool Logged(const std::string& text) const { return FileHolds(HostPath("/var/log/orb.log"), text); }
  bool Exists(const char* device_path) const { return ::access(HostPath(device_path).c_str(), F_OK) == 0; }
  // A board whose FRAM lost its type code.
  void ClearTypeCode() {
    const uint8_t zero[8] = {};
    // ASSERT_EQ in a void helper only returns from the helper on failure, and the calling test
    // goes on.
    ASSERT_EQ(sim::WriteFram(board(), 0, zero, sizeof zero), 0);
  }
  // Reads the 8 bytes at FRAM offset 16 without a terminator, so the comparison with an
  // 8-character product number is exact.
  std::string FramProdNbr() {
    auto fram = sim::ReadFram(board());
    return std::string(reinterpret_cast<const char*>(fram.data() + 16), 8);
  }
};

// On an untouched simulated board the sequence returns 0, starts the program and publishes the
// product line built from the board's own data.
TEST_F(HwTestModeTest, GoodBoardPublishesItsDataAndRunsTheTestProgram) {
  EXPECT_EQ(HardwareTestSequence(), 0);
  EXPECT_TRUE(Journaled("/ram/orb7710hwtest"));
  EXPECT_EQ(ReadFile("/ram/ProductVersion.txt"),
            "00012345 35041200 V1.2 4.1.3.2.255.255.255.255 SIM\n");
  EXPECT_EQ(I2CHandle(), -1);  // the bus is closed again
}

// The type code is cleared before each case, so the production file in /var/log decides and its
// product number lands in FRAM. The two cases show the file is removed for one product number and
// kept for the other.
TEST_F(HwTestModeTest, ProductionFileIsWrittenToTheBoard) {
  const struct {
    const char* prod_nbr;
    bool file_stays;
  } cases[] = {{"00099999", false}, {"12345678", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prod_nbr);
    ClearTypeCode();
    WriteFile("/var/log/ProductVersion.txt",
              std::string(c.prod_nbr) + " 35041200 V1.3 4.1.3.2.255.255.255.255 NEW\n");
    EXPECT_EQ(HardwareTestSequence(), 0);
    EXPECT_EQ(FramProdNbr(), c.prod_nbr);
    EXPECT_EQ(Exists("/var/log/ProductVersion.txt"), c.file_stays);
    EXPECT_TRUE(Logged("INFO:  HardwareTest: write product data"));
    EXPECT_TRUE(Journaled("/ram/orb7710hwtest"));
  }
}

// The type code is not cleared here, and the file's hardware code differs from the board's
// (4.1.3.3.0.0.0.0 instead of 4.1.3.2.255.255.255.255). The sequence returns 1 before the program
// runs and before anything is published.
TEST_F(HwTestModeTest, WrongHardwareCodeStopsBeforeTheTestProgram) {
  WriteFile("/var/log/ProductVersion.txt", "00099999 35041200 V1.3 4.1.3.3.0.0.0.0 NEW\n");
  EXPECT_EQ(HardwareTestSequence(), 1);
  EXPECT_TRUE(Logged("ERROR: HardwareTest: wrong hardware code"));
  EXPECT_FALSE(Journaled("/ram/orb7710hwtest"));
  EXPECT_FALSE(Exists("/ram/ProductVersion.txt"));
}

}  // namespace
}  // namespace hwtest
