// The preparation of the board by orb7710 before its threads start: the
// failures that end the start, and what the start takes from files in
// "/var/log" (production data, MAC address).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "daemon/core/tests/daemon_process.h"
#include "sim/root/file_util.h"
#include "sim/board/fram.h"

namespace e2e {
namespace {

// One start that has to fail: prepare spoils the board before the daemon first reads it, and
// logged holds texts that orb.log has to contain in this order, with anything allowed between
// them.
struct StartFailureCase {
  const char* name;
  std::function<void(const sim::Board& board)> prepare;
  std::vector<const char*> logged;  // in the log, in this order
};
// Google Test prints a parameter with this in failure messages and test listings, so a case shows
// as its name and not as the raw bytes of the struct with its lambda.
void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }

class DaemonStartFailureTest : public DaemonTest,
                               public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(DaemonStartFailureTest, EndsWithStatusOneAndNoReboot) {
  GetParam().prepare(board());
  ASSERT_TRUE(StartDaemon());
  EXPECT_EQ(daemon().WaitExit(), 1) << daemon().Output();
  const std::string log = DeviceFile("/var/log/orb.log");
  // Each text is searched from where the one before it was found, so a text found only earlier in
  // the log fails the case and the order of the list is checked.
  size_t pos = 0;
  for (const char* text : GetParam().logged) {
    pos = log.find(text, pos);
    EXPECT_NE(pos, std::string::npos) << text << "\n" << log;
    // After one text is missing, pos is npos and every later search would fail as well, so only
    // the first missing text is reported.
    if (pos == std::string::npos) break;
  }
  // A start that ends with status 1 must not also have run the forced reboot; the journal records
  // the commands the daemon ran.
  EXPECT_FALSE(JournalHolds("busybox reboot -f"));
}

void Remove(const sim::Board& board, const char* device_path) {
  ASSERT_EQ(::unlink(board.HostPath(device_path).c_str()), 0) << device_path;
}

const StartFailureCase kStartFailures[] = {
    {"WrongHardware",
     [](const sim::Board& board) {
       const uint8_t other_board = 0x05;
       // Offset 0 of FRAM gets a value that the daemon turns down at start, so it logs "wrong
       // hardware 1" and exits.
       ASSERT_EQ(sim::WriteFram(board, 0, &other_board, 1), 0);
     },
     {"ERROR: main: wrong hardware 1"}},
    {"FpgaImageBroken",
     [](const sim::Board& board) {
       // A 4000-byte image of 'x' replaces the FPGA image, so the download fails once, then
       // permanently, and the daemon shuts down.
       ASSERT_TRUE(sim::WriteWholeFile(board.HostPath("/orbapp/bin/orb_7710_top.bin"),
                                       std::string(4000, 'x')));
     },
     {"ERROR: main : FPGA download failed 1 time", "ERROR: main : FPGA download failed permanently",
      "INFO:  ... Shutdown!"}},
    {"NoLanguageFile",
     [](const sim::Board& board) { Remove(board, "/orbapp/bin/Language0.res"); },
     {"INFO:  ... Startup!", "ERROR: Startup: Can't open Menufiles", "INFO:  ... Shutdown!"}},
    {"NoSeasonTable",
     [](const sim::Board& board) { Remove(board, "/etc/krsn.tbl"); },
     {"ERROR: Startup: Can't open Seasontable", "INFO:  ... Shutdown!"}},
};

INSTANTIATE_TEST_SUITE_P(Start, DaemonStartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailureCase>& info) {
                           return std::string(info.param.name);
                         });

using DaemonStartFilesTest = DaemonTest;

// A production data file of the test record is written to the board and
// stays; a MAC file gives the board its address and goes; the missing SSH
// key directory is made.
TEST_F(DaemonStartFilesTest, TakesProductionDataAndMacFromVarLog) {
  WriteFile("/var/log/ProductVersion.txt", "12345678 35041200 V9.9 4.1.3.2.255.255.255.255 SIM\n");
  // The address is in the file name, not in its content: the fields 2, 4b, 7e, a, b and c become
  // the bytes 0x02 0x4B 0x7E 0x0A 0x0B 0x0C that are checked at FRAM offsets 296 to 301 below.
  WriteFile("/var/log/karu_2_4b_7e_a_b_c.mac", "");
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output();

  EXPECT_TRUE(LogHolds("INFO:  main: write product data"));
  EXPECT_TRUE(DeviceFileHolds("/var/log/ProductVersion.txt", "12345678"));
  EXPECT_TRUE(DeviceFileHolds("/ram/ProductVersion.txt", "12345678 35041200 V9.9"));

  const std::vector<uint8_t> fram = sim::ReadFram(board());
  // With 302 bytes or more, the six-byte slice from offset 296 stays inside the vector.
  ASSERT_GE(fram.size(), 302u);
  EXPECT_EQ(std::vector<uint8_t>(fram.begin() + 296, fram.begin() + 302),
            (std::vector<uint8_t>{0x02, 0x4B, 0x7E, 0x0A, 0x0B, 0x0C}));
  EXPECT_NE(::access(HostPath("/var/log/karu_2_4b_7e_a_b_c.mac").c_str(), F_OK), 0);

  EXPECT_TRUE(JournalHolds("mkdir /etc/dropbear"));
  EXPECT_TRUE(
      JournalHolds("/usr/sbin/dropbearkey -t rsa -s 1024 -f /etc/dropbear/dropbear_rsa_host_key"));
}

TEST_F(DaemonStartFilesTest, MacFileWithABadNameIsLoggedAndKept) {
  WriteFile("/var/log/KARU_2_4B_7E_ZZ.MAC", "");
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output();
  // ZZ is not hex, so the name is turned down before any range check; the next two checks show
  // that the file stays and the range check is never reached.
  EXPECT_TRUE(LogHolds("ERROR: main: invalid MAC filename KARU_2_4B_7E_ZZ.MAC"));
  EXPECT_EQ(::access(HostPath("/var/log/KARU_2_4B_7E_ZZ.MAC").c_str(), F_OK), 0);
  EXPECT_FALSE(LogHolds("main: MAC not in KARU range"));
}

}  // namespace
}  // namespace e2e
