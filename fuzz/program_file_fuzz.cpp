// Fuzz target of the switching program files ("/var/local/orb/<name>",
// copied from a USB stick or uploaded by the operator): arbitrary bytes
// loaded as the switching thread loads its file, then the program of every
// channel and the command of every program chosen at a few instants, as the
// thread's evaluation of a minute does.
#include <time.h>

#include <cstdint>

#include "daemon/services/program_file.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr const char* kFile = "/var/local/orb/fuzz.prg";

// A Monday morning, a leap day at midnight, New Year's Eve before midnight.
constexpr time_t kInstants[] = {1800255600, 1835395200, 1830297540};

CProgram oProgram;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TrimDeviceLogs();
  fuzz::WriteDeviceFile(kFile, data, size);
  if (oProgram.ParseProgFile(kFile) != 0) return 0;
  for (time_t instant : kInstants) {
    tm local{};
    gmtime_r(&instant, &local);
    for (int channel = 0; channel < PROG_CHANNELS; ++channel) {
      const int program = oProgram.FindActualProgram(channel, local);
      if (program >= 1) (void)oProgram.FindActualCommand(program, local);
    }
    for (int program = 1; program <= PROG_PROGRAMS; ++program) (void)oProgram.FindActualCommand(program, local);
  }
  return 0;
}
