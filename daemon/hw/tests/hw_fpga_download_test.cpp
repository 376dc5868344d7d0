// Download of the FPGA configuration image to the simulated FPGA.
#include <unistd.h>

#include <string>

#include "daemon/hw/hw_fpga_download.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "platform/commands.h"
#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"

namespace {

// Loads the download driver module before each test, so the download device exists until a test
// removes the module itself.
class HwFpgaDownloadTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(plat::System("/sbin/insmod /lib/modules/orb_fpga.ko"), 0);
  }
  void PutImage(const std::vector<uint8_t>& image) {
    WriteFile(kFpgaImageFile, std::string(image.begin(), image.end()));
  }
  bool Logged(const std::string& text) const {
    return hwtest::FileHolds(HostPath("/var/log/orb.log"), text);
  }
};

// 260000 bytes is the largest image DownloadFPGA accepts. The next test shows that 260001 is
// refused and the FPGA stays unconfigured.
TEST_F(HwFpgaDownloadTest, ImageOfTheLargestSizeConfiguresTheFpga) {
  PutImage(sim::MakeFpgaImage(260000));
  ASSERT_EQ(DownloadFPGA(), 0);
  EXPECT_TRUE(sim::ReadFpga(board()).configured);
  EXPECT_TRUE(Logged("INFO:  DownloadFPGA: FPGA has been downloaded"));
}

TEST_F(HwFpgaDownloadTest, OneByteMoreIsRefused) {
  PutImage(sim::MakeFpgaImage(260001));
  EXPECT_EQ(DownloadFPGA(), -1);
  EXPECT_TRUE(Logged("ERROR: DownloadFPGA: FPGA file too big"));
  EXPECT_FALSE(sim::ReadFpga(board()).configured);
}

// 5000 bytes of 0x55 are not a configuration the simulated FPGA takes, so the download fails on
// the done line rather than on size or open.
TEST_F(HwFpgaDownloadTest, InvalidImageLeavesTheDoneLineLow) {
  PutImage(std::vector<uint8_t>(5000, 0x55));
  EXPECT_EQ(DownloadFPGA(), -1);
  EXPECT_TRUE(Logged("ERROR: DownloadFPGA: FPGA_DL_DONE stays high"));
}

// Two failures in turn. With no image file the download stops at opening the file. With an image
// but the module unloaded it stops at the download device, which also fails to open when asked
// directly.
TEST_F(HwFpgaDownloadTest, MissingImageOrDeviceIsReported) {
  ::unlink(HostPath(kFpgaImageFile).c_str());
  EXPECT_EQ(DownloadFPGA(), -1);
  EXPECT_TRUE(Logged("ERROR: DownloadFPGA: Couldn't open the FPGA file for download"));
  PutImage(sim::MakeFpgaImage(1000));
  ASSERT_EQ(plat::System("/sbin/rmmod orb_fpga"), 0);
  EXPECT_EQ(DownloadFPGA(), -1);
  EXPECT_TRUE(Logged("ERROR: OpenFPGA_IF: Can't open FPGA_DL_DEVICE"));
  EXPECT_EQ(OpenFPGA_DL_DEVICE(), -1);
}

}  // namespace
