// A fresh device root: its tree, the production data and MAC in the FRAM,
// the installation files and the board's initial state.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/board/driver_devices.h"
#include "sim/board/fpga_image.h"
#include "sim/board/fram.h"
#include "sim/board/gpio.h"
#include "sim/clock/clock_state.h"
#include "sim/root/boot_record.h"
#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/testing/sim_root.h"
#include "src/proddata/prod_data.h"

namespace sim {
namespace {

class RootInitTest : public SimRootTest {};

// A fresh root holds the device's directories, non-empty module files and an FPGA image that
// CheckFpgaImage accepts. It also sets the board's start values: relay GPIO at 1, ADC channel 2 at
// its default raw value, one boot, and a clock with no offset.
TEST_F(RootInitTest, LaysOutTheDeviceTree) {
  for (const char* dir : {"/etc", "/etc/network", "/var/log", "/var/local/orb", "/ram", "/tmp",
                          "/dev", "/proc", "/sys/class/gpio", "/lib/modules", "/orbapp/bin",
                          "/boot", "/bin", "/mnt", "/root", "/var/run"}) {
    EXPECT_TRUE(IsDirectory(HostPath(dir))) << dir;
  }
  // The board's state directory exists as well.
  EXPECT_TRUE(IsDirectory(board().StatePath("")));
  for (const char* file : {"/lib/modules/orb_fpga.ko", "/lib/modules/orb7710mod.ko"}) {
    struct stat st;
    ASSERT_EQ(::stat(HostPath(file).c_str(), &st), 0) << file;
    EXPECT_GT(st.st_size, 0) << file;
  }
  std::string image = ReadFile("/orbapp/bin/orb_7710_top.bin");
  EXPECT_GT(image.size(), 100000u);
  EXPECT_LE(image.size(), 260000u);  // what the download accepts
  FpgaVersionBlock version{};
  EXPECT_EQ(CheckFpgaImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &version),
            FpgaImageCheck::kValid);
  EXPECT_EQ(FpgaVersionText(version).compare(0, 6, "350375"), 0);

  EXPECT_EQ(GetGpio(board(), kGpioRelay), 1);
  EXPECT_EQ(GetAdc(board(), 2), kDefaultSupplyRaw);
  EXPECT_EQ(ReadBoot(board()).boot_count, 1u);
  ClockParams clock;
  EXPECT_TRUE(ReadClockFile(board().StatePath(kClockFile), &clock));
  EXPECT_EQ(clock.ref_dev_ns, clock.ref_true_ns);  // starts at host time
}

TEST_F(RootInitTest, FramHoldsProductionDataAndMac) {
  std::vector<uint8_t> fram = ReadFram(board());
  // The FRAM image is 512 bytes, with the production-data record at its start and the MAC at byte
  // 296.
  ASSERT_EQ(fram.size(), 512u);
  tstProdData data;
  std::memcpy(&data, fram.data(), sizeof data);
  const uint8_t type_code[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(data.abyHWCode, type_code, 8), 0);
  EXPECT_STREQ(data.szProdNbr, "00012345");
  EXPECT_EQ(std::string(data.szArtNbr, 8), "35041200");
  EXPECT_EQ(std::string(data.szHWVersion).compare(0, 1, "V"), 0);
  const uint8_t mac[6] = {0x02, 0x4B, 0x7E, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(fram.data() + 296, mac, 6), 0);
}

// A second root inside the first root's directory takes its own options. The article number lands
// at byte 32 of the FRAM, and mac_suffix 0xABCDEF fills the MAC's last three bytes high byte
// first, as AB CD EF.
TEST_F(RootInitTest, OptionsChooseArticleAndMac) {
  RootOptions options;
  options.article_number = "35043300";
  options.mac_suffix = 0xABCDEF;
  std::string other = Root() + "/other";
  ASSERT_EQ(InitRoot(other, options), 0);
  std::vector<uint8_t> fram = ReadFram(Board(other));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fram.data()) + 32, 8), "35043300");
  const uint8_t mac[6] = {0x02, 0x4B, 0x7E, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(fram.data() + 296, mac, 6), 0);
}

// The fixture's root already holds a tree, so InitRoot refuses it with -1 and a not-empty message
// on stderr. An empty directory is accepted.
TEST_F(RootInitTest, RefusesARootInUse) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(InitRoot(Root()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not empty"), std::string::npos);
  ASSERT_TRUE(MakeDirs(Root() + "/empty"));
  EXPECT_EQ(InitRoot(Root() + "/empty"), 0);
}

}  // namespace
}  // namespace sim
