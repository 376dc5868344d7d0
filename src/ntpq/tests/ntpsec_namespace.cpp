/*
 * Builds an isolated network with three ntpd processes in a forked child and records what
 * GetNTPData and ntpq report about the first of them. The child makes itself a process-group
 * leader, drops CAP_SYS_TIME, unshares the network namespace and configures a veth pair. It then
 * writes the three configurations, starts the daemons and waits for readiness. Last, it writes two
 * ntpq snapshots around one GetNTPData call, plus the raw record. The parent only polls for the
 * child's exit under a deadline, and Kill signals the whole group.
 */
#include "src/ntpq/tests/ntpsec_namespace.h"

#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "src/ntpq/ntp_data.h"

namespace ntpq {
namespace {

const char* const kNetworkSetup[] = {
    "ip link set lo up",
    "ip link add v0 type veth peer name v1",
    "ip addr add 198.18.0.1/24 dev v0",
    "ip addr add 198.18.0.2/32 dev v1",
    "ip addr add 198.18.0.3/32 dev v1",
    "ip link set v0 up",
    "ip link set v1 up",
};

// The loopback addresses are always listened on; the queried daemon starts
// first and holds 127.0.0.1.
std::string Config(const std::string& address, const std::string& rest) {
  return "interface ignore wildcard\ninterface ignore all\ninterface listen " + address +
         "\nrestrict default\nrestrict 127.0.0.1\nrestrict 198.18.0.0 mask 255.254.0.0\ndisable kernel\n" + rest;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// _Exit ends the forked child without running atexit handlers or static destructors inherited from
// the parent. The error file is what the test prints when Run is nonzero.
[[noreturn]] void Fail(const std::string& work, const std::string& why) {
  WriteText(work + "/error", why + "\n");
  std::_Exit(1);
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
  ::pclose(pipe);
  return out;
}

// The parent gets the daemon's pid. Because -n keeps ntpd in the foreground, that pid is the
// daemon itself, so Child's SIGTERM and waitpid reach it.
pid_t StartNtpd(const std::string& ntpd, const std::string& work, const std::string& name) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::string conf = work + "/" + name + ".conf";
  std::string log = work + "/" + name + ".log";
  std::string pidfile = work + "/" + name + ".pid";
  std::freopen(log.c_str(), "a", stdout);
  std::freopen(log.c_str(), "a", stderr);
  ::execl(ntpd.c_str(), "ntpd", "-n", "-c", conf.c_str(), "-l", log.c_str(), "-p", pidfile.c_str(),
          static_cast<char*>(nullptr));
  std::_Exit(127);
}

}  // namespace

NtpsecNamespace::NtpsecNamespace(std::string ntpsec_dir, std::string work)
    : ntpsec_(std::move(ntpsec_dir)), work_(std::move(work)) {}

NtpsecNamespace::~NtpsecNamespace() { Kill(); }

// pid_ is -1 when nothing runs. The negative pid signals the whole group Child created, daemons
// included, but only the direct child is reaped.
void NtpsecNamespace::Kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int NtpsecNamespace::Run(int wait_s) {
  pid_ = ::fork();
  if (pid_ < 0) return -1;
  if (pid_ == 0) Child(wait_s);
  // The child waits at most wait_s seconds for readiness. The extra 60 s cover startup, the ntpq
  // runs and shutdown.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_s + 60);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The daemons of the group go with it.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void NtpsecNamespace::Child(int wait_s) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // No program of the namespace may set the host's clock.
  if (::prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0) != 0) Fail(work_, "PR_CAPBSET_DROP failed");
  // The ip commands, daemons and ntpq started after this all live in the new namespace.
  if (::unshare(CLONE_NEWNET) != 0) Fail(work_, "unshare(CLONE_NEWNET) failed");
  for (const char* command : kNetworkSetup) {
    if (std::system(command) != 0) Fail(work_, std::string("failed: ") + command);
  }
  WriteText(work_ + "/a.conf", Config("198.18.0.1", "server 198.18.0.2 iburst minpoll 3 maxpoll 3\n"
                                                    "server 198.18.0.3 iburst minpoll 3 maxpoll 3\n"
                                                    "server 198.18.0.4 iburst minpoll 3 maxpoll 3\n"));
  // With no upstream source, b and c serve time as orphans at strata 5 and 6.
  WriteText(work_ + "/b.conf", Config("198.18.0.2", "tos orphan 5 orphanwait 1\n"));
  WriteText(work_ + "/c.conf", Config("198.18.0.3", "tos orphan 6 orphanwait 1\n"));
  const std::string ntpd = ntpsec_ + "/usr/sbin/ntpd";
  // -n prints srcadr and refid as dotted addresses, which the test compares numerically.
  const std::string ntpq = "/usr/bin/python3 " + ntpsec_ + "/usr/bin/ntpq -n";
  std::vector<pid_t> daemons;
  daemons.push_back(StartNtpd(ntpd, work_, "a"));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  daemons.push_back(StartNtpd(ntpd, work_, "b"));
  daemons.push_back(StartNtpd(ntpd, work_, "c"));

  // Ready: a system peer, and the other server heard from.
  tstNTPData data{};
  bool ready = false;
  // This makes at most wait_s polls, one per second. Readiness needs a successful query with entry
  // 0 as the system peer and any later entry with nonzero reach.
  for (int second = 0; second < wait_s && !ready; ++second) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (GetNTPData(&data) != 1 || data.astAssoc[0].lSelection != NTP_SEL_SYSPEER) continue;
    for (int k = 1; k < NTP_MAX_ASSOC; ++k) ready = ready || (data.astAssoc[k].lReach != 0);
  }
  if (!ready) Fail(work_, "no system peer in time");

  // ntpq's view around GetNTPData's, association by association.
  auto snapshot = [&](const std::string& file) {
    // A snapshot holds the system variables, then an "@assoc id" line followed by each
    // association's variables. The test splits on that marker.
    std::string text = Output(ntpq + " -c rv 127.0.0.1");
    // "ind assid status ..." lines of ntpq's association list.
    std::istringstream list(Output(ntpq + " -c as 127.0.0.1"));
    std::string line;
    while (std::getline(list, line)) {
      std::istringstream words(line);
      std::string index, id;
      if (!(words >> index >> id) || id.find_first_not_of("0123456789") != std::string::npos) continue;
      text += "\n@assoc " + id + "\n" + Output(ntpq + " -c 'rv " + id + "' 127.0.0.1");
    }
    WriteText(work_ + "/" + file, text);
  };
  // Bracketing the single GetNTPData call lets the test accept drifting values that lie between
  // the two readings.
  snapshot("ntpq-before.txt");
  int result = GetNTPData(&data);
  snapshot("ntpq-after.txt");
  // The raw struct bytes are followed by the int result in host layout. The test checks the size
  // and reads both back with memcpy.
  std::string record(reinterpret_cast<const char*>(&data), sizeof data);
  record.append(reinterpret_cast<const char*>(&result), sizeof result);
  WriteText(work_ + "/record.bin", record);
  for (pid_t pid : daemons) ::kill(pid, SIGTERM);
  for (pid_t pid : daemons) ::waitpid(pid, nullptr, 0);
  std::_Exit(0);
}

}  // namespace ntpq
