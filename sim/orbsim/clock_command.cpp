// orbsim clock: the device clock of the root, shown and set.
#include <cinttypes>
#include <cstdio>

#include "sim/clock/sim_clock.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

constexpr const char kUsageText[] = "usage: orbsim clock [--offset SEC] [--freq PPB] [--ns]";

// Floor division keeps the nanosecond part non-negative before the epoch: -1500000000 ns gives -2
// s plus 500000000 ns, that is 23:59:58.5 on the last day of 1969.
std::string Readable(int64_t ns) {
  int64_t seconds = sim::FloorDiv(ns, sim::kNsPerSec);
  return FormatUtc(seconds, ns - seconds * sim::kNsPerSec);
}

}  // namespace

// Options change the device clock in the order given, and then one reading is shown. --offset
// takes seconds and truncates them to whole nanoseconds. --freq takes -100000000..100000000 ppb.
// --ns prints only the offset as a bare integer.
int Clock(const sim::Board& board, const Args& args) {
  sim::SimClock clock(board);
  bool offset_only = false;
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
    } else if (args[i] == "--ns") {
      offset_only = true;
    } else {
      return UsageError(kUsageText);
    }
  }
  sim::ClockReading reading = clock.Read();
  // Device minus UTC, so a positive offset means the device clock is ahead.
  int64_t offset = reading.device_ns - reading.utc_ns;
  if (offset_only) {
    std::printf("%" PRId64 "\n", offset);
    return kOk;
  }
  std::printf("device time: %s\n", Readable(reading.device_ns).c_str());
  std::printf("world UTC:   %s\n", Readable(reading.utc_ns).c_str());
  std::printf("offset:      %.9f s (device - UTC), %" PRId64 " ns\n", static_cast<double>(offset) / 1e9,
              offset);
  const sim::FrequencyParts& f = reading.frequency;
  // The total frequency is followed by the oscillator, time-base and set parts it is made of.
  std::printf("frequency:   %s (oscillator %s, time base %s, set %s)\n", FormatPpb(f.Total()).c_str(),
              FormatPpb(f.oscillator).c_str(), FormatPpb(f.time_base).c_str(),
              FormatPpb(f.set).c_str());
  std::printf("time base:   %s, adjust interval 0x%08" PRIx32 "\n",
              reading.params.time_base_enabled != 0 ? "enabled" : "disabled",
              static_cast<uint32_t>(reading.params.adjust_interval));
  std::printf("slewing:     %.6f s still to apply\n",
              static_cast<double>(reading.slew_remaining_ns) / 1e9);
  return kOk;
}

}  // namespace orbsim
