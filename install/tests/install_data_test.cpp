// A device root gets every installation file.
#include <gtest/gtest.h>
#include <crypt.h>
#include <sys/stat.h>

#include "daemon/config/config_file.h"
#include "daemon/core/feature_set.h"
#include "install/install_data.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/season_table.h"

namespace {

// FileSize returns -1 when stat fails, so a missing file never matches an expected size or passes
// a greater-than-zero check.
class InstallDataTest : public sim::SimRootTest {
 protected:
  long FileSize(const char* device_path) {
    struct stat st;
    return ::stat(HostPath(device_path).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
};

TEST_F(InstallDataTest, SeasonTablesAreInstalledAndLoad) {
  // Installation must succeed before anything is checked. The exact sizes make any change to
  // either table's layout fail here, and loading both tables afterwards is expected to return 1.
  ASSERT_EQ(install::InstallDeviceData(Root()), 0);
  EXPECT_EQ(FileSize("/etc/krsn.tbl"), 42 + 80 * 62);
  EXPECT_EQ(FileSize("/etc/usersn.tbl"), 42 + 20 * 62);
  EXPECT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
}

TEST_F(InstallDataTest, FactoryConfigurationLoadsWithTheSchema) {
  ASSERT_EQ(install::InstallDeviceData(Root(), true), 0);
  EXPECT_GT(FileSize("/etc/orb7710.conf.default"), 0);
  // The feature set is set before OpenConfigFile and reset to 0 after CloseConfigFile, so later
  // tests start without it.
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  ASSERT_EQ(OpenConfigFile(), 0);
  ASSERT_NE(ReadConfigFile("GENERAL", "InternalSeason"), nullptr);
  EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "SourceType"), "1");
  CloseConfigFile();
  lProdORBFeatureSet = 0;
}

TEST_F(InstallDataTest, OperatorAccountsCarryTheFactoryPassword) {
  ASSERT_EQ(install::InstallDeviceData(Root(), true), 0);
  // The daemon recovers a passwd file below 500 bytes from its copy.
  EXPECT_GE(FileSize("/etc/passwd"), 500);
  // The default copy must match the live file in size, because the daemon restores a short file
  // from that copy.
  EXPECT_EQ(FileSize("/etc/passwd.default"), FileSize("/etc/passwd"));
  const std::string passwd = ReadFile("/etc/passwd");
  const size_t at = passwd.find("\norb:");
  ASSERT_NE(at, std::string::npos);
  // at points at the newline before "orb:", so at + 5 skips those five characters and the field
  // runs to the next colon; "\norb:XYZ:0:" gives "XYZ".
  const std::string hash = passwd.substr(at + 5, passwd.find(':', at + 5) - at - 5);
  crypt_data data{};
  // crypt_r takes the stored hash as its setting, so it hashes the password with the same method
  // and salt. Equal output means the password matches. data must start zeroed.
  const char* check = crypt_r("karutime", hash.c_str(), &data);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(hash, check);
}

}  // namespace
