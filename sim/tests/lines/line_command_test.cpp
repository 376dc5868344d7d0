// orbsim line, run as the built program: it sets up the clocks that the
// driver in this process then drives, and shows what they took (the state
// file is shared by the processes of the device).
#include <gtest/gtest.h>

#include <string>

#include "sim/tests/lines/line_fixture.h"
#include "sim/tests/orbsim/run_orbsim.h"

namespace sim {
namespace {

class LineCommandTest : public LineFixture {
 protected:
  std::string Show(int line) {
    std::string out;
    EXPECT_EQ(RunOrbsim("line " + std::to_string(line), &out), 0) << out;
    return out;
  }
  void Impulse(int command) {
    Control(1, command, 30);
    SleepTrue(300 * kMs);
    Control(1, 6);
    SleepTrue(300 * kMs);
  }
};

TEST_F(LineCommandTest, ClocksSetUpByOneProcessAreDrivenByAnother) {
  ASSERT_EQ(RunOrbsim("line 1 clocks 3 impulse 30 24h"), 0);
  ASSERT_EQ(RunOrbsim("line 1 hands 10:00:00 1 clock 3"), 0);
  Impulse(5);  // polarity 1: lost by clock 3
  Impulse(4);
  const std::string out = Show(1);
  EXPECT_EQ(out,
            "line 1\n"
            "kind: impulse, 3 clocks, step 30 s, dial 24 h\n"
            "driver: off\n"
            "wiring: ok\n"
            "current: 0 mA\n"
            "error: no\n"
            "shows: 00:01:00 (2 clocks)\n"
            "shows: 10:00:30 (1 clock)\n"
            "impulses: 2 moved, 1 lost, 0 too short\n");

  ASSERT_EQ(RunOrbsim("line 1 short"), 0);
  Control(1, 5, 30);
  EXPECT_EQ(Status()[1], 1);
  const std::string shorted = Show(1);
  EXPECT_NE(shorted.find("driver: pulse on\nwiring: short\ncurrent: 800 mA\nerror: yes\n"), std::string::npos)
      << shorted;
}

TEST_F(LineCommandTest, KrlLineAsShown) {
  ASSERT_EQ(RunOrbsim("line 2 clocks 5 krl"), 0);
  At(0);
  Control(2, 1, 100);
  At(100);
  Send(2, {0x00, 0x06, 0x02, 0x05, 0x00, 0xFF});
  At(2000);
  Send(2, {0xC4, 0x00, 0x00, 0x00, 0x00, 0x00});
  At(6000);
  // The orbsim process lives in the host's time, after this virtual one:
  // the telegrams have all been taken when it looks.
  const std::string out = Show(2);
  EXPECT_NE(out.find("kind: krl, 5 clocks\ndriver: krl on\nwiring: ok\ncurrent: 15 mA\nerror: no\n"
                     "shows: --:--:-- (5 clocks)\nchannels on: none\ntelegrams: 2 good, 0 bad, last world\n"
                     "kinds: time 0 no-time 0 config 1 world 1 channels 0 switch 0 signal 0 unknown 0\n"
                     "config: 2 5\nworld 0: 0 0 0 0 0 0\n"),
            std::string::npos)
      << out;
}

TEST_F(LineCommandTest, WrongArgumentsAreRefused) {
  for (const char* args : {"line", "line 3", "line 1 clocks 65 krl", "line 1 clocks 2 impulse 45",
                           "line 1 clocks 2 impulse 60 48h", "line 1 clocks 2 analog", "line 1 hands 25:61:00",
                           "line 1 hands 10:00:00 2", "line 1 hands 10:00:00 0 clock 65", "line 1 broken"}) {
    std::string out;
    EXPECT_EQ(RunOrbsim(args, &out), 2) << args << ": " << out;
  }
}

}  // namespace
}  // namespace sim
