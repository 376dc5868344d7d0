// The start of orb7710 with season tables that are missing or damaged: the
// device starts and says what it found; only a missing maker's table ends
// the start (a case of DaemonStartFailureTest).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "sim/board/board.h"

namespace e2e {
namespace {

struct SeasonStartCase {
  const char* name;
  std::function<void(const sim::Board& board)> prepare;
  const char* logged;
};
void PrintTo(const SeasonStartCase& c, std::ostream* os) { *os << c.name; }

class SeasonStartTest : public DaemonTest, public ::testing::WithParamInterface<SeasonStartCase> {};

TEST_P(SeasonStartTest, StartsSupervisesAndLogsWhatItFound) {
  GetParam().prepare(board());
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << DeviceFile("/var/log/orb.log");
  EXPECT_TRUE(LogHolds(GetParam().logged)) << DeviceFile("/var/log/orb.log");
  EXPECT_FALSE(LogHolds("Startup: Can't open Seasontable"));
  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
}

const SeasonStartCase kSeasonStarts[] = {
    {"NoUserTable",
     [](const sim::Board& board) { ASSERT_EQ(::unlink(board.HostPath("/etc/usersn.tbl").c_str()), 0); },
     "ERROR: Startup: no /etc/usersn.tbl, user seasons empty"},
    {"ShortMakersTable",
     [](const sim::Board& board) { ASSERT_EQ(::truncate(board.HostPath("/etc/krsn.tbl").c_str(), 3000), 0); },
     "ERROR: InitSeason: /etc/krsn.tbl too short"},
};

INSTANTIATE_TEST_SUITE_P(Seasons, SeasonStartTest, ::testing::ValuesIn(kSeasonStarts),
                         [](const ::testing::TestParamInfo<SeasonStartCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
