// The version texts of a device root with its installation files: what is
// published into the Shared data area and written to "/var/log/versions.log",
// with every component present and with components missing.
#include "daemon/core/versions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/fpga_version.h"
#include "daemon/core/krversion.h"
#include "daemon/core/language_table.h"
#include "install/install_data.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/testing/sim_root.h"
#include "src/filehand/mini.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/proddata/field_text.h"
#include "src/proddata/prod_data.h"

namespace {

using AreaKeys = shmtest::IpcKeys;

// One field of the Shared data area: its offset, the length passed to GetConfigString, and the
// text expected there.
struct Slot {
  int32_t offset;
  int32_t length;
  std::string expected;
};

class VersionsTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    // The IPC keys begin before poConfigData creates its area, and they end in TearDown only after
    // that area has been deleted.
    keys_.Begin();
    // The installed files have to come first, because SetSeasonVersions edits the season tables
    // and InitSeason then loads them.
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    // These two numbers reach the season slot as "KARU V2025   user V0007  ".
    SetSeasonVersions(2025, 7);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);

    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
    stActProdData = tstProdData{};
    // FillVersionsData copies these eight bytes unchanged into OFS_PROD_HW_CODE and logs them in
    // decimal with dots, as "4.1.3.2.255.255.255.255".
    const uint8_t code[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(stActProdData.abyHWCode, code, sizeof(code));
    StoreFieldText(stActProdData.szProdNbr, "00012345");
    StoreFieldText(stActProdData.szArtNbr, "35041200");
    StoreFieldText(stActProdData.szHWVersion, "V1.2");
    StoreFieldText(stActProdData.szText5, "SIM");
  }

  void TearDown() override {
    delete poConfigData;  // removes the area it created
    poConfigData = nullptr;
    // The FPGA and language globals outlive a test. Resetting them gives
    // MissingSourcesShowNoInfoAndZeros its starting state: no FPGA version read and no language
    // file loaded.
    bFPGAVersionRead = false;
    szVersionFPGA[0] = '\0';
    byFPGAVersionIdx = 0;
    // exchange empties the pointer before the table is disposed, so nothing later reads a freed
    // table.
    if (ListStruct* table = pLanguageTable.exchange(nullptr)) DisposeIniFile(table);
    keys_.End();
    sim::SimRootTest::TearDown();
  }

  // Sets the table versions in the headers of both installed season files.
  void SetSeasonVersions(uint16_t karu, uint16_t user) {
    for (auto file :
         {std::make_pair("/etc/krsn.tbl", karu), std::make_pair("/etc/usersn.tbl", user)}) {
      std::string bytes = ReadFile(file.first);
      // The header must be complete before its version field is written; afterwards the whole file
      // is written back.
      ASSERT_GE(bytes.size(), SEASON_HEADER_SIZE);
      SetSeasonHeaderVersion(reinterpret_cast<uint8_t*>(&bytes[0]), file.second);
      WriteFile(file.first, bytes);
    }
  }

  static std::string Read(int32_t offset, int32_t length) {
    // The buffer is one byte longer than the field and value-initialized to zero, so the text is
    // terminated even when the field is full.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    poConfigData->GetConfigString(offset, text.data(), length);
    return text.data();
  }

  static void ExpectSlots(const std::vector<Slot>& slots) {
    for (const Slot& slot : slots) {
      EXPECT_EQ(Read(slot.offset, slot.length), slot.expected) << "slot at " << slot.offset;
    }
  }

  // The daemon's own record: the text and the firmware digits it gives.
  static std::string OwnText() {
    char text[61];
    FormatKRVersionText(pstKRVersion, text, sizeof(text));
    return text;
  }
  static std::string OwnIndex() {
    char digits[8];
    // The index becomes two zero-padded digits, so an index of 3 gives "03".
    std::snprintf(digits, sizeof(digits), "%02i", static_cast<int>(pstKRVersion->wVersionIdx));
    return digits;
  }

 private:
  AreaKeys keys_;
};

TEST_F(VersionsTest, EveryInstalledComponentIsShown) {
  // The number before the space becomes SWNbr and the part after it becomes the version, so
  // "350375 1.02.0000" shows as "V1.02.0000    SWNbr 350375   ".
  std::strcpy(szVersionFPGA, "350375 1.02.0000");
  byFPGAVersionIdx = 2;
  bFPGAVersionRead = true;
  ListStruct* language = NewIniFile();
  ASSERT_NE(language, nullptr);
  // The Version text is cut to its first 27 characters, "English 1.03.0000 of 04.02.", in both the
  // slot and the log.
  UpdateIniFile(language, "VERSION", "Version", "English 1.03.0000 of 04.02.2025 (ORB)");
  // The language table now belongs to pLanguageTable, and TearDown disposes it.
  pLanguageTable = language;

  FillVersionsData();

  // The firmware text ends with the two-digit index from the daemon's own version record.
  const std::string firmware = "03260112.020205.0001" + OwnIndex();
  const std::vector<Slot> slots = {
      {OFS_PROD_HW_NAME, 60, "ORB 7710.timeserver"},
      {OFS_PROD_PROD_NR, 20, "00012345"},
      {OFS_PROD_ART_NR, 8, "35041200"},
      {OFS_PROD_HW_VER, 20, "V1.2"},
      {OFS_VER_KERNEL, 60, "V2.6.35.3     SWNbr 350580    Date 14.09.2025"},
      {OFS_VER_FILESYS, 60, "ORBFS 260112 V1.04.0  "},
      {OFS_VER_FPGA, 60, "V1.02.0000    SWNbr 350375   "},
      {OFS_VER_ORB_FPGA, 60, "V1.02.0000    SWNbr 350581    Date 03.06.2025"},
      {OFS_VER_ORB_TIME, 60, "V1.05.0000    SWNbr 350582    Date 20.11.2025"},
      {OFS_VER_SNMPSUBAGENT, 60, "no info"},  // not part of the installation
      {OFS_VER_NTPD, 60, "V4.2.8p15     SWNbr 350583    Date 23.06.2025"},
      {OFS_VER_ORB7710, 60, OwnText()},
      {OFS_VER_BUSYBOX, 60, "V1.36.1       SWNbr 350584    Date 19.05.2025"},
      {OFS_VER_SNMPMASTER, 60, "V5.9.3        SWNbr 350591   "},
      {OFS_VER_LANGUAGE, 60, "English 1.03.0000 of 04.02."},
      {OFS_VER_SEASON, 60, "KARU V2025   user V0007  "},
      {OFS_PROD_FIRMW_VER, 40, firmware},
  };
  ExpectSlots(slots);
  uint8_t code[8] = {};
  poConfigData->GetConfigData(OFS_PROD_HW_CODE, code, sizeof(code));
  EXPECT_EQ(std::memcmp(code, stActProdData.abyHWCode, sizeof(code)), 0);

  // The log keeps its own order, not that of the slot list: busybox follows the file system, snmpd
  // follows the time module, and the hardware code sits between the product and article numbers.
  const std::string log =
      "HW name:     ORB 7710.timeserver\n"
      "Prod nbr:    00012345\n"
      "HW code:     4.1.3.2.255.255.255.255\n"
      "Art. nbr:    35041200\n"
      "HW. nbr:     V1.2\n"
      "Kernel:      V2.6.35.3     SWNbr 350580    Date 14.09.2025\n"
      "File system: ORBFS 260112 V1.04.0  \n"
      "busybox:     V1.36.1       SWNbr 350584    Date 19.05.2025\n"
      "FPGA:        V1.02.0000    SWNbr 350375   \n"
      "FPGA module: V1.02.0000    SWNbr 350581    Date 03.06.2025\n"
      "Time module: V1.05.0000    SWNbr 350582    Date 20.11.2025\n"
      "snmpd:       V5.9.3        SWNbr 350591   \n"
      "karu-snmpd:  no info\n"
      "ntpd:        V4.2.8p15     SWNbr 350583    Date 23.06.2025\n"
      "orb7710:     " +
      OwnText() +
      "\n"
      "language:    English 1.03.0000 of 04.02.\n"
      "season:      KARU V2025   user V0007  \n"
      "firmware:    " +
      firmware + "\n";
  EXPECT_EQ(ReadFile("/var/log/versions.log"), log);
  // A second collection rewrites the file rather than adding to it.
  FillVersionsData();
  EXPECT_EQ(ReadFile("/var/log/versions.log"), log);
}

TEST_F(VersionsTest, MissingSourcesShowNoInfoAndZeros) {
  // Each removal must succeed, which shows that the installation put the file there.
  for (const char* path : {"/dev/mtd2", "/boot/build.ver", "/bin/busybox"}) {
    ASSERT_EQ(std::remove(HostPath(path).c_str()), 0) << path;
  }
  // A file without a version record still gives "no info" in the FPGA module slot.
  WriteFile("/lib/modules/orb_fpga.ko", "a module without a version record\n");
  // An empty version file makes the read fail, and this is reported as "fread SNMP_VERSION_FILE:
  // ".
  WriteFile("/ram/snmpd.ver", "");
  // No FPGA version read yet, no language file loaded.

  testing::internal::CaptureStderr();
  FillVersionsData();
  const std::string errors = testing::internal::GetCapturedStderr();

  for (const char* message : {"fopen Kernel: ", "open ROOTFS_VER_FILE: ", "fopen Busybox: ",
                              "fread SNMP_VERSION_FILE: ", "fopen SNMP_SUB_AGENT_FILE: "}) {
    EXPECT_NE(errors.find(message), std::string::npos) << message;
  }
  // The module file is there, only its record is missing.
  EXPECT_EQ(errors.find("ORB_FPGA_MOD_FILE"), std::string::npos);

  // With no FPGA version read, that slot keeps its layout with empty fields. With no language
  // table, the slot reads "No menu entry available". The firmware text starts with zeros.
  ExpectSlots({
      {OFS_VER_KERNEL, 60, "no info"},
      {OFS_VER_FILESYS, 60, "no info"},
      {OFS_VER_FPGA, 60, "V             SWNbr          "},
      {OFS_VER_ORB_FPGA, 60, "no info"},
      {OFS_VER_ORB_TIME, 60, "V1.05.0000    SWNbr 350582    Date 20.11.2025"},
      {OFS_VER_BUSYBOX, 60, "no info"},
      {OFS_VER_SNMPMASTER, 60, "no info"},
      {OFS_VER_LANGUAGE, 60, "No menu entry available"},
      {OFS_PROD_FIRMW_VER, 40, "00000000.000005.0001" + OwnIndex()},
  });
}

}  // namespace
