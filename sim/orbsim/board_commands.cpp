// orbsim display, watchdog, fram, fpga, rtc and modules: the board's chips.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "sim/board/display.h"
#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"
#include "sim/board/fram.h"
#include "sim/shell/module_commands.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/board/rtc.h"
#include "sim/board/watchdog.h"

namespace orbsim {

// Prints every line the display holds and then a note if it was never initialised. Any argument is
// a usage error.
int Display(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim display");
  sim::DisplayInfo display = sim::ReadDisplay(board);
  for (const std::string& line : display.lines) std::printf("%s\n", line.c_str());
  if (!display.initialised) std::printf("(display not initialised)\n");
  return kOk;
}

int Watchdog(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim watchdog");
  sim::WatchdogInfo info = sim::WatchdogStatus(board);
  std::printf("armed:      %s\n", info.armed ? "yes" : "no");
  std::printf("timeout:    %d s\n", info.timeout);
  // The time since the last feed is printed only when the watchdog is armed or has been fed at
  // least once.
  if (info.armed || info.feeds > 0) std::printf("since feed: %.3f s\n", info.seconds_since_feed);
  std::printf("feeds:      %u\n", info.feeds);
  std::printf("expiries:   %u\n", info.expiries);
  std::printf("overdue:    %s\n", info.overdue ? "yes" : "no");
  return kOk;
}

// Without --hex, the raw FRAM bytes go to stdout and a short write is reported as a failure. Any
// other argument is a usage error.
int Fram(const sim::Board& board, const Args& args) {
  bool hex = args.size() == 1 && args[0] == "--hex";
  if (!args.empty() && !hex) return UsageError("usage: orbsim fram [--hex]");
  std::vector<uint8_t> bytes = sim::ReadFram(board);
  if (!hex) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? kOk : kFailed;
  }
  // Sixteen bytes per line, each line headed by its offset as four hex digits, with bytes 0x20 to
  // 0x7e shown as text and the rest as '.'. For 40 bytes, the lines start at 0000, 0010 and 0020,
  // and the last line holds 8 bytes.
  for (size_t line = 0; line < bytes.size(); line += 16) {
    std::printf("%04zx:", line);
    std::string text;
    for (size_t i = line; i < line + 16 && i < bytes.size(); ++i) {
      std::printf(" %02x", bytes[i]);
      text += bytes[i] >= 0x20 && bytes[i] < 0x7f ? static_cast<char>(bytes[i]) : '.';
    }
    std::printf("  |%s|\n", text.c_str());
  }
  return kOk;
}

// The version and its index, taken from byte 9 of the version, are shown only for a configured
// FPGA. The PCB version is always printed.
int Fpga(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim fpga");
  sim::FpgaInfo info = sim::ReadFpga(board);
  std::printf("configured:  %s\n", info.configured ? "yes" : "no");
  if (info.configured) {
    std::printf("version:     %s (index %u)\n", sim::FpgaVersionText(info.version).c_str(),
                info.version[9]);
  }
  std::printf("PCB version: %X\n", info.pcb_version);
  return kOk;
}

// Options are applied in the order given, before the status is read, so the output already shows
// them. The calibration must be 0..63. Both --fail and --stall mark the oscillator failed, and
// only --stall also passes true. The calibration is shown as the low six bits of control, so 0x85
// shows 5. The drift is in ppb, so 12345 ppb prints 12.345 ppm.
int Rtc(const sim::Board& board, const Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    double ppm = 0;
    long long calibration = 0;
    if (args[i] == "--drift" && i + 1 < args.size() && ParseNumber(args[i + 1], &ppm)) {
      sim::SetRtcDriftPpm(board, ppm);
      ++i;
    } else if (args[i] == "--calibration" && i + 1 < args.size() &&
               ParseInt(args[i + 1], 0, 63, &calibration)) {
      sim::SetRtcCalibration(board, static_cast<uint8_t>(calibration));
      ++i;
    } else if (args[i] == "--fail" || args[i] == "--stall") {
      sim::SetRtcOscillatorFail(board, args[i] == "--stall");
    } else {
      return UsageError("usage: orbsim rtc [--drift PPM] [--fail] [--stall] [--calibration N]");
    }
  }
  sim::RtcStatus rtc = sim::ReadRtcStatus(board);
  std::printf("time:        %s\n", FormatUtc(rtc.seconds, rtc.nanoseconds).c_str());
  std::printf("oscillator:  %s%s\n", rtc.stopped ? "stopped (ST)" : "running",
              rtc.stalled ? ", stalled" : "");
  std::printf("OF flag:     %d\n", rtc.osc_fail ? 1 : 0);
  std::printf("control:     0x%02X (calibration %u)\n", rtc.control, rtc.control & 0x3Fu);
  std::printf("drift:       %.3f ppm\n", static_cast<double>(rtc.drift_ppb) / 1000.0);
  return kOk;
}

// Prints each loaded module name on its own line. Any argument is a usage error.
int Modules(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim modules");
  for (const std::string& module : sim::LoadedModules(board)) std::printf("%s\n", module.c_str());
  return kOk;
}

}  // namespace orbsim
