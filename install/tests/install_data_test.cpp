// A device root gets every installation file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/install_data.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/season_table.h"

namespace {

class InstallDataTest : public sim::SimRootTest {
 protected:
  long FileSize(const char* device_path) {
    struct stat st;
    return ::stat(HostPath(device_path).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
};

TEST_F(InstallDataTest, SeasonTablesAreInstalledAndLoad) {
  ASSERT_EQ(install::InstallDeviceData(Root()), 0);
  EXPECT_EQ(FileSize("/etc/krsn.tbl"), 42 + 80 * 62);
  EXPECT_EQ(FileSize("/etc/usersn.tbl"), 42 + 20 * 62);
  EXPECT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
}

}  // namespace
