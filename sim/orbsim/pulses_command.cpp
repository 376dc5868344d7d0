// orbsim pulses / orbsim dcf: the FPGA's second-aligned outputs as recorded
// at every second mark (sim/board/fpga_outputs.h).
//
//   orbsim pulses main|optical|tc1 [--last N]
//       one line per mark: the device's UTC second of the mark, the pulse
//       length in ms (0: none), its position after the mark in ms, the world's
//       time of the mark (seconds on the world's continuous UTC scale) and,
//       for time channel 1, the frequency output ("freq DIVIDER" or "freq off")
//   orbsim dcf main|optical|tc1
//       the recorded pulses decoded as a DCF77 receiver reads them, one line
//       per minute
#include <cinttypes>
#include <cstdio>

#include "sim/board/fpga_outputs.h"
#include "sim/clock/clock_state.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/receivers/dcf_decoder.h"
#include "sim/receivers/partner_input.h"

namespace orbsim {
namespace {

bool ParseOutput(const std::string& name, sim::FpgaOutput* output) {
  if (name == "main") {
    *output = sim::FpgaOutput::kMain;
  } else if (name == "optical") {
    *output = sim::FpgaOutput::kOptical;
  } else if (name == "tc1") {
    *output = sim::FpgaOutput::kTimeChannel1;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int Pulses(const sim::Board& board, const Args& args) {
  const char kUsageText[] = "usage: orbsim pulses main|optical|tc1 [--last N]";
  sim::FpgaOutput output;
  if (args.empty() || !ParseOutput(args[0], &output)) return UsageError(kUsageText);
  long long last = 0;
  if (args.size() == 3 && args[1] == "--last") {
    if (!ParseInt(args[2], 1, static_cast<long long>(sim::kPulseRecordMarks), &last)) return UsageError(kUsageText);
  } else if (args.size() != 1) {
    return UsageError(kUsageText);
  }
  for (const sim::PulseMark& mark : sim::RecordedPulses(board, output, static_cast<size_t>(last))) {
    const int64_t world_s = sim::FloorDiv(mark.world_ns, sim::kNsPerSec);
    std::printf("%" PRId64 " %u %u %" PRId64 ".%09" PRId64, mark.device_s, static_cast<unsigned>(mark.length_ms),
                static_cast<unsigned>(mark.position_ms), world_s, mark.world_ns - world_s * sim::kNsPerSec);
    if (output == sim::FpgaOutput::kTimeChannel1) {
      if (mark.frequency_on) {
        std::printf(" freq %" PRIu32, mark.divider);
      } else {
        std::printf(" freq off");
      }
    }
    std::printf("\n");
  }
  return kOk;
}

int Dcf(const sim::Board& board, const Args& args) {
  sim::FpgaOutput output;
  if (args.size() != 1 || !ParseOutput(args[0], &output)) return UsageError("usage: orbsim dcf main|optical|tc1");
  const std::vector<sim::DcfPulse> pulses = sim::PulsesOfMarks(sim::RecordedPulses(board, output), 0);
  const std::vector<sim::DcfMinute> minutes = sim::DecodeDcfPulses(pulses);
  if (minutes.empty()) std::printf("no complete minute recorded\n");
  for (const sim::DcfMinute& minute : minutes) std::printf("%s\n", sim::FormatDcfMinute(minute).c_str());
  return kOk;
}

}  // namespace orbsim
