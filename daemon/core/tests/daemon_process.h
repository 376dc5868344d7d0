// End-to-end fixture of the daemon: the built program orb7710 runs as a child
// process on a fresh simulated device root (with its installation data) and
// with IPC keys of its own. The fixture always kills the daemon and every
// other process of the device, and removes the Shared data area of its keys.
//
// Waits are polling loops with a generous overall limit: a wait that runs
// out is a failure of the condition, never a timing assertion.
#pragma once

// The build gives every test program with end-to-end cases the path of the
// built daemon; a program without it must not build (its cases would be lost
// without a trace).
#ifndef ORB7710_PATH
#error "ORB7710_PATH (the path of the built orb7710) is not defined for this test program"
#endif

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared_data/config_data.h"
#include "sim/testing/sim_root.h"

namespace e2e {

// Overall limit of one wait.
constexpr int kWaitLimitSeconds = 90;

// One run of the daemon.
class DaemonProcess {
 public:
  DaemonProcess() = default;
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;
  // Kills the daemon if it still runs.
  ~DaemonProcess();

  // Adds or replaces a variable of the daemon's environment (the test
  // process's own environment is passed on as well).
  void SetEnv(const std::string& name, const std::string& value);
  // The daemon runs in the network and UTS namespaces of process `holder`
  // (a device's own network, see device_network.h); 0: the test's own.
  void JoinNamespacesOf(pid_t holder) { holder_ = holder; }
  // Starts the program with the arguments (argv[0] is added) and standard
  // output and error each into a file of their own. False when it cannot be
  // started or the run before has not ended.
  bool Start(const std::vector<std::string>& args = {});

  pid_t Pid() const { return pid_; }
  // True while the daemon has not ended.
  bool Running();
  // Waits until the daemon has ended: its exit status, or -1 when it ended
  // by a signal or still runs after the limit.
  int WaitExit(int limit_seconds = kWaitLimitSeconds);
  // Signals the daemon (nothing once it has ended).
  void Signal(int signal);
  // SIGKILL and reap.
  void Kill();

  // Everything it printed so far.
  std::string Output() const;
  std::string Errors() const;

 private:
  pid_t pid_ = 0;
  pid_t holder_ = 0;
  bool ended_ = false;
  int status_ = -1;
  std::vector<std::string> env_;
  std::string out_path_;
  std::string err_path_;
};

// Polls condition every 50 ms until it holds (true) or the limit has passed
// (false).
bool WaitUntil(const std::function<bool()>& condition, int limit_seconds = kWaitLimitSeconds);

// A fresh device root with its installation data (ORB variant), IPC keys of
// its own in ORB_SHM_KEY / ORB_SEM_KEY, and one daemon.
class DaemonTest : public sim::SimRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  DaemonProcess& daemon() { return daemon_; }
  // Starts the daemon in console mode (or with the given arguments); again
  // after StopDaemon.
  bool StartDaemon(const std::vector<std::string>& args = {});
  // SIGTERM: true when the daemon then ended with status 0.
  bool StopDaemon();

  // Whole content of a file of the device ("" when missing).
  std::string DeviceFile(const std::string& device_path) const;
  bool DeviceFileHolds(const std::string& device_path, const std::string& text) const;
  // The daemon's log "/var/log/orb.log", the board's command journal and
  // event log.
  bool LogHolds(const std::string& text) const { return DeviceFileHolds("/var/log/orb.log", text); }
  bool JournalHolds(const std::string& text) const;
  bool EventsHold(const std::string& text) const;

  // Attaches to the daemon's Shared data area as a non-creator (once it
  // exists); null until then.
  CConfigData* Area();
  // OFS_ORB_STATE, 0 while the area does not exist.
  uint32_t OrbState();
  // Waits until all bits are set in OFS_ORB_STATE.
  bool WaitForOrbState(uint32_t bits, int limit_seconds = kWaitLimitSeconds);
  // Waits for the daemon to be supervising (0x1 and 0x2).
  bool WaitSupervising() { return WaitForOrbState(0x1 | 0x2); }

  key_t ShmKey() const { return shm_key_; }
  key_t SemKey() const { return sem_key_; }

 private:
  DaemonProcess daemon_;
  std::unique_ptr<CConfigData> area_;
  key_t shm_key_ = 0;
  key_t sem_key_ = 0;
};

}  // namespace e2e
