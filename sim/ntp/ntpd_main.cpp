// "/orbapp/bin/ntpd -n -c/etc/ntp.conf" of the simulated device: runs the
// device's NTP service (ntp_service.h) in the device's network namespace.
// Outside it (InDeviceNetwork: the namespace recorded for the root by
// scripts/devnet.sh, not the one it was made from) it starts nothing, since
// ntpsec would serve the host's NTP port; it then stays, idle, until it is
// stopped, so that the device sees its daemon run.
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/board/board.h"
#include "sim/board/device_network.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/ntp_service.h"
#include "sim/ntp/service_log.h"
#include "sim/world/world_binding.h"

namespace {

constexpr const char* kProgram = "orb-ntpd";
constexpr int64_t kSecond = 1000000000;

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnStop(int) { g_stop.store(true, std::memory_order_relaxed); }

// The configuration named by "-c FILE" or "-cFILE" ("/etc/ntp.conf" without).
std::string ConfigPath(int argc, char** argv) {
  std::string path = "/etc/ntp.conf";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-c" && i + 1 < argc) {
      path = argv[++i];
    } else if (arg.size() > 2 && arg.compare(0, 2, "-c") == 0) {
      path = arg.substr(2);
    }
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("ORB_ROOT");
  if (root == nullptr || root[0] == '\0') {
    std::fprintf(stderr, "%s: ORB_ROOT names no device root\n", argv[0]);
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  sim::Board board(root);
  sim::WorldBinding world(root);
  sim::SimClock clock(board);
  if (!sim::InDeviceNetwork(board)) {
    sim::NtpServiceLog(root, clock.NowNs(), kProgram,
                       "the device shares the host's network: ntpsec is not started");
    while (!g_stop.load(std::memory_order_relaxed)) clock.SleepFor(kSecond);
    return 0;
  }
  // The reference clock's shared memory belongs to this device alone.
  if (::unshare(CLONE_NEWIPC) != 0) {
    sim::NtpServiceLog(root, clock.NowNs(), kProgram,
                       std::string("cannot make an IPC namespace: ") + std::strerror(errno));
    return 1;
  }
  sim::NtpService service(board, ConfigPath(argc, argv));
  return service.Run(g_stop);
}
