#include "tools/timesim/sim_run.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "daemon/config/config_handover.h"
#include "daemon/core/daemon_state.h"
#include "daemon/time/clock_thread.h"
#include "daemon/time/time_thread.h"
#include "daemon/time/time_thread_start.h"
#include "sim/clock/clock_state.h"
#include "sim/world/virtual_time.h"
#include "tools/timesim/recorder.h"
#include "tools/timesim/report.h"
#include "tools/timesim/sim_device.h"

namespace timesim {
namespace {

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMsPerS = 1000;
// Order of the threads at one instant: the time thread first, then the
// clock discipline, the recorder last (it sees what both did).
enum ThreadOrder { kTimeOrder = 0, kClockOrder = 1, kRecorderOrder = 2, kThreads = 3 };
constexpr int64_t kDefaultMaxStratum = 16;
// True time of every run's start: the same instant for every run, so that the
// wander of the oscillator and the jitter of the marks repeat for a seed; far
// enough ahead that true time only moves forward from the host's time at
// which the root was laid out.
constexpr int64_t kTrueStart = int64_t{4102444800} * kSecond;  // 2100-01-01

// The request the configuration thread hands over when the operator moves
// the time by a difference in milliseconds.
void HandOverManualTime(int64_t diff_ns) {
  const int64_t millis = diff_ns / 1000000;
  timeval diff{};
  diff.tv_sec = static_cast<time_t>(millis / kMsPerS);
  diff.tv_usec = static_cast<suseconds_t>((millis % kMsPerS) * 1000);
  stManualTimeDiff.Set(diff);
  RaiseConfigChanged(CFG_CHANGED_MANUAL_TIME);
}

void Record(const Scenario& scenario, const sim::Board& board, const RunOptions& options,
            std::vector<Sample>* samples) {
  Recorder recorder(board, static_cast<int>(SettingOr(scenario, "MaxStratum", kDefaultMaxStratum)));
  const int64_t seconds = scenario.duration_ns / kSecond;
  samples->reserve(static_cast<size_t>(seconds));
  size_t next_manual = 0;
  std::vector<ManualSetting> manuals = scenario.manuals;
  std::sort(manuals.begin(), manuals.end(),
            [](const ManualSetting& a, const ManualSetting& b) { return a.at_ns < b.at_ns; });
  for (int64_t t = 0; t < seconds; ++t) {
    while (next_manual < manuals.size() && manuals[next_manual].at_ns <= t * kSecond) {
      HandOverManualTime(manuals[next_manual++].diff_ns);
    }
    samples->push_back(recorder.Take(t));
    if (options.csv != nullptr) WriteCsvRow(*options.csv, samples->back());
    sim::SleepTrue(kSecond);
  }
}

}  // namespace

bool RunScenario(const Scenario& scenario, const RunOptions& options, RunResult* result, std::string* error) {
  const auto host_start = std::chrono::steady_clock::now();
  SimDevice device;
  if (!device.Prepare(scenario, error)) return false;
  result->root = device.Root();
  if (options.keep_root) device.Keep();
  if (options.csv != nullptr) WriteCsvHeader(*options.csv);
  {
    const int64_t start_true = kTrueStart;
    sim::VirtualTime time(start_true, kThreads);
    device.PlaceWorld(scenario, start_true);
    std::atomic<bool> time_run{true};
    std::atomic<bool> clock_run{true};
    std::thread time_thread([&time_run] {
      sim::VirtualThread part(kTimeOrder);
      BeginTimeThread(time_run);
      RunTimeLoop(time_run);
      EndTimeThread();
    });
    std::thread clock_thread([&clock_run] {
      sim::VirtualThread part(kClockOrder);
      RunClockLoop(clock_run);
    });
    std::thread recorder([&] {
      sim::VirtualThread part(kRecorderOrder);
      Record(scenario, device.board(), options, &result->samples);
      time_run.store(false);
      clock_run.store(false);
    });
    recorder.join();
    time_thread.join();
    clock_thread.join();
  }
  result->host_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();
  return true;
}

}  // namespace timesim
