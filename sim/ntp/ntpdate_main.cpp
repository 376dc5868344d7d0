// "/orbapp/bin/ntpdate -b SERVER..." of the simulated device: measures the
// offset of the device clock from a server with ntpdig (run on the device's
// time, so the measurement is against the device clock) and steps the
// device clock by it; the host's clock is never touched. A step leaves the
// device an NTP sample of the server (step_sample.h), as the time thread
// reads one right after ntpdate. Prints and ends as ntpdate does: 0 after a
// step, 1 when no server answered. "-q" only measures. Outside the device's
// network namespace (InDeviceNetwork) no request leaves the device: no
// server is suitable.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/device_network.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/device_time_program.h"
#include "sim/ntp/ntpdig_result.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/step_sample.h"

namespace {

// Options of ntpdate that take a value.
bool TakesValue(const std::string& option) {
  return option == "-a" || option == "-e" || option == "-k" || option == "-o" ||
         option == "-p" || option == "-t";
}

// ntpdig's output for one server ("" when it could not run).
std::string Measure(const std::string& server) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "";
  std::vector<std::string> argv = {sim::NtpsecPython(), sim::NtpsecNtpdig(), "-j", "-t", "2",
                                   server};
  pid_t pid = sim::SpawnOnDeviceTime(argv, pipe_fds[1]);
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n = 0;
  while (pid > 0 && (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return out;
}

void Report(sim::SimClock& clock, const std::string& text) {
  time_t now = static_cast<time_t>(sim::FloorDiv(clock.NowNs(), sim::kNsPerSec));
  tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%e %b %H:%M:%S", &parts);
  std::printf("%s ntpdate[%d]: %s\n", stamp, static_cast<int>(::getpid()), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("ORB_ROOT");
  if (root == nullptr || root[0] == '\0') {
    std::fprintf(stderr, "%s: ORB_ROOT names no device root\n", argv[0]);
    return 1;
  }
  bool query_only = false;
  std::vector<std::string> servers;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-q") {
      query_only = true;
    } else if (TakesValue(arg)) {
      ++i;
    } else if (!arg.empty() && arg[0] != '-') {
      servers.push_back(arg);
    }
  }
  sim::Board board(root);
  sim::SimClock clock(board);
  for (const std::string& server : sim::InDeviceNetwork(board) ? servers : std::vector<std::string>()) {
    int64_t offset_ns = 0;
    const std::string measured = Measure(server);
    if (!sim::NtpdigOffset(measured, &offset_ns)) continue;
    char text[160];
    std::snprintf(text, sizeof text, "%s time server %s offset %+.6f sec",
                  query_only ? "adjust" : "step", server.c_str(),
                  static_cast<double>(offset_ns) / 1e9);
    if (!query_only) {
      clock.Step(offset_ns);
      uint8_t sample[sim::kNtpSampleSize];
      if (sim::MakeStepSample(measured, sample)) sim::PutNtpSample(board, sample);
    }
    Report(clock, text);
    return 0;
  }
  Report(clock, "no server suitable for synchronization found");
  return 1;
}
