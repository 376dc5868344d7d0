// The orbsim tool, run as the built program on a device root.
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "sim/board/gpio.h"
#include "sim/clock/sim_clock.h"
#include "sim/testing/sim_root.h"
#include "sim/tests/orbsim/run_orbsim.h"

namespace sim {
namespace {

class OrbsimTest : public SimRootTest {
 protected:
  // Returns the program's exit status, or -1 if it could not be started or did not exit normally;
  // when output is given it receives standard output and standard error together.
  int Run(const std::string& arguments, std::string* output = nullptr) {
    return RunOrbsim(arguments, output);
  }
};

TEST_F(OrbsimTest, InitThenSetAnInputLine) {
  std::string root = Root() + "/device";
  std::string out;
  // Creates a new device root under the fixture's root, which the later commands then reach
  // through --root.
  ASSERT_EQ(Run("init " + root + " --article 35041299 --mac-suffix 123456", &out), 0) << out;
  Board device(root);
  // Each level is checked three ways: the line the program prints, the GPIO read straight from a
  // Board opened on the same root, and a read-back with no value. The closing 0 shows that a later
  // write replaces the 1.
  for (int level : {0, 1, 0}) {
    std::string value = std::to_string(level);
    EXPECT_EQ(Run("--root " + root + " gpio 23 " + value, &out), 0) << out;
    EXPECT_EQ(out, "gpio23: " + value + "\n");
    EXPECT_EQ(GetGpio(device, 23), level);
    EXPECT_EQ(Run("--root " + root + " gpio 23", &out), 0);
    EXPECT_EQ(out, "gpio23: " + value + "\n");
  }

  // Refused with exit status 1, not the usage status 2, and the line keeps the level 1.
  EXPECT_EQ(Run("--root " + root + " gpio 32 0", &out), 1);  // the device drives it
  EXPECT_EQ(GetGpio(device, 32), 1);
  EXPECT_EQ(Run("--root " + root + " relay", &out), 0);
  EXPECT_NE(out.find("energised"), std::string::npos);
  EXPECT_EQ(Run("--root " + root + " fram --hex", &out), 0);
  // The last three bytes of this run are the --mac-suffix 123456 given to init.
  EXPECT_NE(out.find("02 4b 7e 12 34 56"), std::string::npos) << out;
  // A second init on a root that already exists fails with status 1.
  EXPECT_EQ(Run("init " + root, &out), 1);  // in use
}

TEST_F(OrbsimTest, RootFromTheEnvironmentAndClockSettings) {
  // The fixture has set ORB_ROOT to its root.
  std::string out;
  // --freq is in ppb and is stored as set_freq = 2500 * kFreqPerPpb. The offset check allows one
  // second either side of -86400 s, so the time that passes between the command and the read does
  // not matter.
  ASSERT_EQ(Run("clock --offset -86400 --freq 2500", &out), 0) << out;
  ClockReading reading = SimClock(board()).Read();
  EXPECT_EQ(reading.params.set_freq, 2500 * kFreqPerPpb);
  EXPECT_LT(reading.device_ns - reading.true_ns, -86399 * kNsPerSec);
  EXPECT_GT(reading.device_ns - reading.true_ns, -86401 * kNsPerSec);
  EXPECT_EQ(Run("adc 2 1500", &out), 0);
  EXPECT_EQ(out, "adc2: 1500\n");
}

TEST_F(OrbsimTest, UsageErrors) {
  std::string out;
  EXPECT_EQ(Run("--help", &out), 0);
  EXPECT_NE(out.find("orbsim init <root>"), std::string::npos);
  // Bad command lines exit with 2. A root that does not exist exits with 1.
  EXPECT_EQ(Run("", &out), 2);
  EXPECT_EQ(Run("frobnicate", &out), 2);
  EXPECT_EQ(Run("adc 7", &out), 2);
  EXPECT_EQ(Run("gpio 23 5", &out), 2);
  EXPECT_EQ(Run("--root " + Root() + "/nothing events", &out), 1);
}

}  // namespace
}  // namespace sim
