// The device's NTP daemon: ntpsec as a child and its reference clock.
#include "sim/ntp/ntp_service.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "sim/board/board_state.h"
#include "sim/board/driver_devices.h"
#include "sim/ntp/device_time_program.h"
#include "sim/ntp/ntp_conf.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/refclock_sample.h"
#include "sim/ntp/service_log.h"
#include "sim/root/file_util.h"

namespace sim {
namespace {

constexpr const char* kProgram = "orb-ntpd";
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kSecond = 1000 * kNsPerMs;
// ntpsec gets this long to end on SIGTERM before it is killed.
constexpr int kStopChecks = 50;
// With 50 checks 100 ms apart, a stopping ntpsec gets 5 seconds on clock_ to end after SIGTERM
// before it is sent SIGKILL.
constexpr int64_t kStopCheckNs = 100 * kNsPerMs;
// The device clock's stamp is exact: log2 of a microsecond.
constexpr int kPrecision = -20;
// Seconds between two looks at ntpsec's system peer.
constexpr int kSampleEvery = 4;

}  // namespace

NtpService::NtpService(const Board& board, std::string conf_device_path)
    : board_(board), conf_device_path_(std::move(conf_device_path)), clock_(board), sampler_(board) {}

// A child still running when the service goes, such as after Run returned early, is stopped and
// reaped here.
NtpService::~NtpService() { StopNtpsec(); }

// Each log line is stamped with clock_'s current time, not the host's.
void NtpService::Log(const std::string& text) {
  NtpServiceLog(board_.Root(), clock_.NowNs(), kProgram, text);
}

// stratum_ changes only once the translated file is written; StartNtpsec logs it and Run compares
// the record's stratum against it.
bool NtpService::WriteConf(int stratum) {
  std::string text;
  if (!ReadWholeFile(board_.HostPath(conf_device_path_), &text)) {
    Log("cannot read " + conf_device_path_);
    return false;
  }
  NtpConfTarget target{board_.Root(), stratum};
  if (!WriteWholeFile(board_.HostPath(kNtpsecConf), TranslateNtpConf(text, target))) {
    Log(std::string("cannot write ") + kNtpsecConf);
    return false;
  }
  stratum_ = stratum;
  return true;
}

bool NtpService::StartNtpsec() {
  // "-n" keeps ntpd in the foreground, so child_ is ntpd itself, which kill and waitpid rely on.
  std::vector<std::string> argv = {NtpsecNtpd(), "-n", "-c", board_.HostPath(kNtpsecConf),
                                   "-l", board_.HostPath(kNtpdLog)};
  child_ = SpawnOnDeviceTime(argv, -1);
  if (child_ < 0) {
    Log(std::string("cannot start ntpsec: ") + std::strerror(errno));
    return false;
  }
  Log("started " + argv[0] + " (pid " + std::to_string(child_) + "), reference clock stratum " +
      std::to_string(stratum_));
  return true;
}

void NtpService::StopNtpsec() {
  // child_ is -1 before a start and after reaping, and negative after a failed spawn; the check
  // keeps kill from getting 0 or -1, which signal whole groups of processes.
  if (child_ <= 0) return;
  ::kill(child_, SIGTERM);
  for (int i = 0; i < kStopChecks; ++i) {
    // With WNOHANG, waitpid returns 0 while ntpsec still runs; only child_ as the result means it
    // ended and was reaped.
    if (::waitpid(child_, nullptr, WNOHANG) == child_) {
      child_ = -1;
      return;
    }
    clock_.SleepFor(kStopCheckNs);
  }
  ::kill(child_, SIGKILL);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
}

int NtpService::Run(const std::atomic<bool>& stop) {
  // Segment 0 matches the "refclock shm unit 0" line the translation writes, so ntpsec reads what
  // Post writes.
  if (!shm_.Attach(0)) {
    Log(std::string("cannot attach the reference clock's shared memory: ") + std::strerror(errno));
    return 1;
  }
  RefclockView view = ViewOf(ReadState<RefclockState>(board_, RefclockState::kFile).record);
  if (!WriteConf(view.stratum) || !StartNtpsec()) return 1;
  // second counts passes from 1, so with kSampleEvery at 4 the sampler runs on passes 4, 8, 12 and
  // so on.
  for (int second = 1; !stop.load(std::memory_order_relaxed); ++second) {
    int status = 0;
    // An ntpsec that ended by itself is reaped and ends Run with 1; it is not started again.
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      Log("ntpsec ended (status " + std::to_string(status) + ")");
      return 1;
    }
    view = ViewOf(ReadState<RefclockState>(board_, RefclockState::kFile).record);
    // The stratum is fixed in ntpsec's file at its start, so a change needs a new file and a
    // restart; an unchanged stratum leaves the child running.
    if (view.stratum != stratum_) {
      Log("reference clock stratum " + std::to_string(view.stratum) + ": restarting ntpsec");
      StopNtpsec();
      if (!WriteConf(view.stratum) || !StartNtpsec()) return 1;
    }
    int64_t now = clock_.NowNs();
    // Both stamps are the same reading of clock_, posted with the record's leap indicator.
    shm_.Post(now, now, view.leap, kPrecision);
    if (second % kSampleEvery == 0) sampler_.Poll();
    // The pause is one second on clock_, so a loop pass takes that second plus the work above it.
    clock_.SleepFor(kSecond);
  }
  StopNtpsec();
  Log("stopped");
  return 0;
}

}  // namespace sim
