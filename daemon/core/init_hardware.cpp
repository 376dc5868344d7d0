// InitHardware: the board's GPIO lines, in the order the board wants them.
// The test-mode jumper (GPIO 80) is set up by main itself before.
#include <cstdint>

#include "daemon/core/daemon_main.h"
#include "daemon/hw/hw_gpio.h"

namespace {

struct tstGpioSetup {
  uint8_t byPin;
  int nOutput;  // 0 input, 1 output
  int nHigh;    // initial level of an output
};

const tstGpioSetup kGpioSetup[] = {
    {74, 1, 0},   // FPGA reset
    {116, 1, 0},  // synchronisation LED
    {32, 1, 1},   // alarm relay drive
    {67, 0, 0},   // FPGA running
    {58, 0, 0},   // power-fail inputs of alarms 2, 5, 6, 7
    {57, 0, 0},
    {56, 0, 0},
    {59, 0, 0},
    {83, 1, 1},   // redundant supply test, U2 phase
    {84, 1, 1},   // redundant supply test, U1 phase
    {69, 1, 0},   // link LED eth0
    {70, 1, 0},   // link LED eth1
    {71, 1, 1},   // FRAM write protection
    {104, 1, 0},  // front display
    {73, 0, 0},
    {105, 1, 1},
    {111, 1, 1},  // serial port mode
    {110, 1, 0},
    {103, 1, 1},
    {102, 1, 0},
    {126, 0, 0},  // not read by the daemon
    {23, 0, 0},   // alarm input
    {40, 1, 0},   // clock lines
    {41, 1, 0},
};

}  // namespace

int InitHardware() {
  for (const tstGpioSetup& line : kGpioSetup) InitGPIOPin(line.byPin, line.nOutput, line.nHigh);
  return 0;
}
