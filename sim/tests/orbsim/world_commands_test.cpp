// orbsim world, osc and clock --ns, run as the built program on the
// fixture's root (ORB_ROOT).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"
#include "sim/tests/orbsim/run_orbsim.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

class OrbsimWorldTest : public SimRootTest {};

// After "world set", the world's UTC must lie in the 10 s after 1806195480 (00:58:00). The window
// covers the time that passes while the program runs.
TEST_F(OrbsimWorldTest, WorldSetSpeedAndLeap) {
  std::string out;
  ASSERT_EQ(RunOrbsim("world set 2027-03-28T00:58:00Z", &out), 0) << out;
  EXPECT_NE(out.find("world UTC:    2027-03-28 00:58:0"), std::string::npos) << out;
  WorldParams p = BoundWorld()->Load();
  int64_t utc = UtcOfTrue(TrueNow());
  EXPECT_GE(utc, int64_t{1806195480} * kNsPerSec);
  EXPECT_LT(utc, int64_t{1806195490} * kNsPerSec);

  // The speed is stored in units of kSpeedUnit, so 0.5 becomes kSpeedUnit / 2 and 10 becomes 10 *
  // kSpeedUnit. Changing the speed leaves placement_ns as the set command left it.
  ASSERT_EQ(RunOrbsim("world speed 0.5", &out), 0) << out;
  EXPECT_NE(out.find("speed:        0.500"), std::string::npos) << out;
  EXPECT_EQ(BoundWorld()->Load().speed, kSpeedUnit / 2);
  ASSERT_EQ(RunOrbsim("world speed 10", &out), 0) << out;
  EXPECT_EQ(BoundWorld()->Load().speed, 10 * kSpeedUnit);
  EXPECT_EQ(BoundWorld()->Load().placement_ns, p.placement_ns);

  // The leap is stored as utc_s 1814400000 with direction +1, and NextWorldLeap from 0 finds it.
  // Setting direction 0 for the same instant removes it, so nothing is found afterwards.
  ASSERT_EQ(RunOrbsim("world leap 2027-07-01T00:00:00Z +1", &out), 0) << out;
  EXPECT_NE(out.find("2027-07-01 00:00:00.000000 UTC +1"), std::string::npos) << out;
  WorldLeap leap;
  ASSERT_TRUE(NextWorldLeap(0, &leap));
  EXPECT_EQ(leap.utc_s, 1814400000);
  EXPECT_EQ(leap.direction, 1);
  ASSERT_EQ(RunOrbsim("world leap 2027-07-01T00:00:00Z 0", &out), 0) << out;
  EXPECT_FALSE(NextWorldLeap(0, &leap));

  // A month of 13, text that is not a date, speed 0, speed 20000, a leap of +2 and an unknown
  // subcommand are all refused with usage status 2.
  for (const char* bad : {"world set 2027-13-01T00:00:00Z", "world set yesterday", "world speed 0",
                          "world speed 20000", "world leap 2027-07-01T00:00:00Z +2", "world frob"}) {
    EXPECT_EQ(RunOrbsim(bad, &out), 2) << bad;
  }
}

TEST_F(OrbsimWorldTest, ClockOffsetFromUtcInNanoseconds) {
  std::string out;
  // On the ideal oscillator the 2.5 s offset reads back as exactly 2500000000 ns, both here and
  // after the world is placed.
  ASSERT_EQ(RunOrbsim("osc type ideal", &out), 0) << out;
  ASSERT_EQ(RunOrbsim("clock --offset 2.5 --ns", &out), 0) << out;
  int64_t offset = std::strtoll(out.c_str(), nullptr, 10);
  // With --ns the output is only the signed integer followed by a newline.
  EXPECT_EQ(out, std::to_string(offset) + "\n");
  EXPECT_EQ(offset, 2500000000);
  // Placed, the device keeps its offset from UTC.
  ASSERT_EQ(RunOrbsim("world set 2030-01-01T00:00:00Z", &out), 0) << out;
  ASSERT_EQ(RunOrbsim("clock --ns", &out), 0) << out;
  EXPECT_EQ(std::strtoll(out.c_str(), nullptr, 10), 2500000000);
  ASSERT_EQ(RunOrbsim("clock", &out), 0) << out;
  // Without --ns the program prints labelled lines: the device time, the offset in seconds and in
  // nanoseconds, and the time-base state.
  EXPECT_NE(out.find("device time: 2030-01-01 00:00:0"), std::string::npos) << out;
  EXPECT_NE(out.find("offset:      2.500000000 s (device - UTC), 2500000000 ns"), std::string::npos)
      << out;
  EXPECT_NE(out.find("time base:   disabled"), std::string::npos) << out;
}

TEST_F(OrbsimWorldTest, OscillatorTypeAndSettings) {
  std::string out;
  // A root that has not been changed reports the tcxo as quartz type 0. "osc type ocxo" stores
  // type 1.
  ASSERT_EQ(RunOrbsim("osc", &out), 0) << out;
  EXPECT_NE(out.find("type:          tcxo (quartz type 0)"), std::string::npos) << out;
  ASSERT_EQ(RunOrbsim("osc type ocxo", &out), 0) << out;
  EXPECT_EQ(SimClock(board()).Read().params.osc.type, 1u);
  ASSERT_EQ(RunOrbsim("osc set base=-12.5 dpv=30 neutral=2.0 wander=0.5 aging=0.01 seed=42", &out), 0)
      << out;
  // Each key=value pair is scaled into the model. For example, base -12.5 becomes -12500000000,
  // neutral 2.0 V becomes 2000000 µV, wander 0.5 becomes 500000000, aging 0.01 becomes 10000000,
  // and dpv 30 becomes 30 * kFreqPerPpb.
  OscModel m = SimClock(board()).Read().params.osc;
  EXPECT_EQ(m.base, -12500000000);
  EXPECT_EQ(m.per_volt, 30 * kFreqPerPpb);
  EXPECT_EQ(m.neutral_uv, 2000000);
  EXPECT_EQ(m.wander, 500000000);
  EXPECT_EQ(m.aging_per_day, 10000000);
  EXPECT_EQ(m.seed, 42u);
  EXPECT_NE(out.find("per volt:      +30.000000 ppb/V around 2.000000 V"), std::string::npos) << out;
  // Refused with status 2: an unknown oscillator type, a key with no value, neutral=5, and an
  // unknown key.
  EXPECT_EQ(RunOrbsim("osc type rubidium", &out), 2);
  EXPECT_EQ(RunOrbsim("osc set base", &out), 2);
  EXPECT_EQ(RunOrbsim("osc set neutral=5", &out), 2);
  EXPECT_EQ(RunOrbsim("osc set colour=blue", &out), 2);
}

// init writes one quartz file for each of types 0 and 1, plus the factory configuration under
// /etc.
TEST_F(OrbsimWorldTest, InitInstallsTheQuartzFiles) {
  const std::string root = Root() + "/device";
  std::string out;
  ASSERT_EQ(RunOrbsim("init " + root, &out), 0) << out;
  Board device(root);
  std::string tcxo, ocxo, config;
  ASSERT_TRUE(ReadWholeFile(device.HostPath("/orbapp/bin/coretype000.conf"), &tcxo));
  ASSERT_TRUE(ReadWholeFile(device.HostPath("/orbapp/bin/coretype001.conf"), &ocxo));
  ASSERT_TRUE(ReadWholeFile(device.HostPath("/etc/orb7710.conf"), &config));
  // rfind with position 0 succeeds only when the file begins with the [CORE_PARAM] header.
  EXPECT_EQ(tcxo.rfind("[CORE_PARAM]\n", 0), 0u) << tcxo;
  for (const char* key : {"fDriftPerVolt=", "fNeutralVoltage=", "fVoltageRange=", "fCtrlLoopConstant=",
                          "bySampleNbr=", "lStartInterval=", "lMeasurementInterval=",
                          "lDriftThreshold=", "lMaxCorrDrift=", "lQuartzWarmUpTime=",
                          "fAttenuationFactor="}) {
    // Putting "\n" in front of each key makes it match only at the start of a line.
    EXPECT_NE(tcxo.find(std::string("\n") + key), std::string::npos) << key;
    EXPECT_NE(ocxo.find(std::string("\n") + key), std::string::npos) << key;
  }
  // The files and the simulated oscillators agree on drift per volt and
  // neutral voltage.
  EXPECT_NE(tcxo.find("fDriftPerVolt=2.0E-6\n"), std::string::npos);
  EXPECT_NE(tcxo.find("fNeutralVoltage=1.65\n"), std::string::npos);
  EXPECT_NE(ocxo.find("fDriftPerVolt=4.0E-8\n"), std::string::npos);
  EXPECT_NE(ocxo.find("fNeutralVoltage=1.65\n"), std::string::npos);
  // 2.0E-6 per volt is 2000 ppb/V for the tcxo, 4.0E-8 is 40 ppb/V for the ocxo, and 1.65 V is
  // 1650000 µV. These match the presets.
  EXPECT_EQ(FindOscPreset("tcxo")->model.per_volt, 2000 * kFreqPerPpb);
  EXPECT_EQ(FindOscPreset("ocxo")->model.per_volt, 40 * kFreqPerPpb);
  EXPECT_EQ(FindOscPreset("tcxo")->model.neutral_uv, 1650000);
  EXPECT_EQ(FindOscPreset("ocxo")->model.neutral_uv, 1650000);
  // access returns nonzero, so init has written no file for a quartz type 2.
  EXPECT_NE(::access(device.HostPath("/orbapp/bin/coretype002.conf").c_str(), F_OK), 0);
  // A fresh root's oscillator is type 0, the factory configuration's CoreType.
  EXPECT_NE(config.find("\ncoretype=0\n"), std::string::npos);
  ASSERT_EQ(RunOrbsim("--root " + root + " osc", &out), 0) << out;
  EXPECT_NE(out.find("type:          tcxo (quartz type 0)"), std::string::npos) << out;
}

}  // namespace
}  // namespace sim
