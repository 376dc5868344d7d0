// orbsim clock: the device clock of the root, shown and set.
#include <cinttypes>
#include <cstdio>

#include "sim/orbsim/orbsim_commands.h"
#include "sim/clock/sim_clock.h"

namespace orbsim {

int Clock(const sim::Board& board, const Args& args) {
  sim::SimClock clock(board);
  for (size_t i = 0; i < args.size(); ++i) {
    double offset_s = 0;
    long long ppb = 0;
    if (args[i] == "--offset" && i + 1 < args.size() && ParseNumber(args[i + 1], &offset_s)) {
      clock.SetOffsetFromTrue(static_cast<int64_t>(offset_s * 1e9));
      ++i;
    } else if (args[i] == "--freq" && i + 1 < args.size() &&
               ParseInt(args[i + 1], -100000000, 100000000, &ppb)) {
      clock.SetFrequencyPpb(ppb);
      ++i;
    } else {
      return UsageError("usage: orbsim clock [--offset SEC] [--freq PPB]");
    }
  }
  sim::ClockReading reading = clock.Read();
  int64_t device_s = sim::FloorDiv(reading.device_ns, sim::kNsPerSec);
  std::printf("device time: %s\n",
              FormatUtc(device_s, reading.device_ns - device_s * sim::kNsPerSec).c_str());
  std::printf("offset:      %.9f s (device - host)\n",
              static_cast<double>(reading.device_ns - reading.true_ns) / 1e9);
  std::printf("frequency:   %" PRId64 " ppb\n", reading.params.freq_ppb);
  std::printf("slewing:     %.6f s still to apply\n",
              static_cast<double>(reading.slew_remaining_ns) / 1e9);
  return kOk;
}

}  // namespace orbsim
