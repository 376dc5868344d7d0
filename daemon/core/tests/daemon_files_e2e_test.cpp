// The files the daemon creates in daemon mode are writable by the daemon
// only: it detaches with a umask of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "daemon/core/tests/daemon_process.h"

namespace e2e {
namespace {

using DaemonFilesE2ETest = DaemonTest;

TEST_F(DaemonFilesE2ETest, FilesCreatedInDaemonModeAreNotWritableByOthers) {
  // Files that a start creates anew: the log, the production data it
  // publishes, the versions log and the offset file of the Shared data area.
  const char* const files[] = {"/var/log/orb.log", "/ram/ProductVersion.txt",
                               "/var/log/versions.log", "/ram/dataofs"};
  for (const char* file : files) ::unlink(HostPath(file).c_str());

  ASSERT_TRUE(StartDaemon({"-d"}));
  EXPECT_EQ(daemon().WaitExit(), 1);
  // The detached daemon (not the process started, which has ended) has
  // loaded its configuration and published the area.
  ASSERT_TRUE(WaitUntil([this] { return (OrbState() & 0x3) == 0x3; }));
  ASSERT_TRUE(WaitUntil([this] { return DeviceFileHolds("/ram/dataofs", "OFS_"); }));
  for (const char* file : files) {
    SCOPED_TRACE(file);
    struct stat st {};
    ASSERT_EQ(::stat(HostPath(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
}

}  // namespace
}  // namespace e2e
