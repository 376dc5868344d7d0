// sysfs GPIO lines and the A/D converter nodes of the simulated board.
#include <unistd.h>

#include "daemon/hw/hw_adc.h"
#include "daemon/hw/hw_fpga_download.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "sim/board/gpio.h"

namespace {

// Uses the plain simulated root without the I2C bus, because these tests only touch sysfs files
// and device nodes.
class HwGpioTest : public sim::SimRootTest {
 protected:
  bool Logged(const std::string& text) const {
    return hwtest::FileHolds(HostPath("/var/log/orb.log"), text);
  }
};

// In InitGPIOPin the second argument 1 makes an output with the third argument as its first level
// (200 starts at 1, 201 at 0). Direction 0 gives an input, as pin 202 shows.
TEST_F(HwGpioTest, ExportedOutputFollowsSetAndClear) {
  ASSERT_EQ(InitGPIOPin(200, 1, 1), 0);
  EXPECT_EQ(GetGPIOPinState(200), 1);
  EXPECT_EQ(ClearGPIOPin(200), 0);
  EXPECT_EQ(GetGPIOPinState(200), 0);
  // The cleared level is also checked in the sysfs value file, not only through GetGPIOPinState.
  EXPECT_EQ(ReadFile("/sys/class/gpio/gpio200/value").substr(0, 1), "0");
  EXPECT_EQ(SetGPIOPin(200), 0);
  EXPECT_EQ(GetGPIOPinState(200), 1);

  ASSERT_EQ(InitGPIOPin(201, 1, 0), 0);
  EXPECT_EQ(GetGPIOPinState(201), 0);
  ASSERT_EQ(InitGPIOPin(202, 0, 1), 0);
  EXPECT_EQ(ReadFile("/sys/class/gpio/gpio202/direction").substr(0, 2), "in");
}

// Text written straight into the value file is what GetGPIOPinState returns: "1\n" reads as 1,
// while both "0" and "x" read as 0.
TEST_F(HwGpioTest, StateIsReadFromTheValueFile) {
  ASSERT_EQ(InitGPIOPin(203, 0, 0), 0);
  WriteFile("/sys/class/gpio/gpio203/value", "1\n");
  EXPECT_EQ(GetGPIOPinState(203), 1);
  WriteFile("/sys/class/gpio/gpio203/value", "0");
  EXPECT_EQ(GetGPIOPinState(203), 0);
  WriteFile("/sys/class/gpio/gpio203/value", "x");
  EXPECT_EQ(GetGPIOPinState(203), 0);
}

// Pin 210 was never exported, so its value file is missing and each call returns -1 and logs the
// pin number. With the export file removed, InitGPIOPin fails at its first step.
TEST_F(HwGpioTest, MissingPinFilesAreReported) {
  EXPECT_EQ(GetGPIOPinState(210), -1);
  EXPECT_EQ(SetGPIOPin(210), -1);
  EXPECT_EQ(ClearGPIOPin(210), -1);
  EXPECT_TRUE(Logged("ERROR: GetGPIOPinState: Cannot open value file. 210"));
  EXPECT_TRUE(Logged("ERROR: SetGPIOPin: Cannot open value file. 210"));
  EXPECT_TRUE(Logged("ERROR: ClearGPIOPin: Cannot open value file. 210"));
  ASSERT_EQ(::unlink(HostPath("/sys/class/gpio/export").c_str()), 0);
  EXPECT_EQ(InitGPIOPin(211, 1, 0), -1);
  EXPECT_TRUE(Logged("ERROR: InitGPIOPin: Cannot open export file. 211"));
}

// SetSynchLED and ResetFPGA drive their board lines to exactly the level given.
TEST_F(HwGpioTest, LedAndResetLinesOfTheBoard) {
  EXPECT_EQ(SetSynchLED(true), 0);
  EXPECT_EQ(sim::GetGpio(board(), kGpioSynchLED), 1);
  EXPECT_EQ(SetSynchLED(false), 0);
  EXPECT_EQ(sim::GetGpio(board(), kGpioSynchLED), 0);
  EXPECT_EQ(ResetFPGA(1), 0);
  EXPECT_EQ(sim::GetGpio(board(), kGpioFpgaReset), 1);
  EXPECT_EQ(ResetFPGA(0), 0);
  EXPECT_EQ(sim::GetGpio(board(), kGpioFpgaReset), 0);
}

// An A/D node yields one 16-bit little-endian sample, so bytes 34 0A read as 0x0A34. An empty node
// gives 0. A missing node gives -1 and logs the open error number, 2 (ENOENT).
TEST_F(HwGpioTest, AdcReadsOneLittleEndianSample) {
  WriteFile("/dev/adc2", std::string("\x34\x0A", 2));
  EXPECT_EQ(ReadADC("/dev/adc2"), 0x0A34);
  WriteFile("/dev/adc3", "");
  EXPECT_EQ(ReadADC("/dev/adc3"), 0);  // nothing read
  ::unlink(HostPath("/dev/adc1").c_str());
  EXPECT_EQ(ReadADC("/dev/adc1"), -1);
  EXPECT_TRUE(Logged("ERROR: ReadADC open(/dev/adc1) 2"));
}

}  // namespace
