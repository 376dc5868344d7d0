// The network of a simulated device in end-to-end tests.
#include "daemon/core/tests/device_network.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

// The build gives the paths of scripts/devnet.sh and of the built orbsim.
#if !defined(ORB_DEVNET_PATH) || !defined(ORBSIM_PATH)
#error "ORB_DEVNET_PATH and ORBSIM_PATH are not defined for this test program"
#endif

namespace e2e {
namespace {

// Everything a holder may live for, in seconds.
constexpr int kHolderLife = 600;

std::string DevnetScript() { return ORB_DEVNET_PATH; }
std::string OrbsimProgram() { return ORBSIM_PATH; }

}  // namespace

// Runs the line through the shell with errors merged into standard output and reads everything up
// to EOF; -1 when popen fails or the shell did not exit normally, otherwise its exit status from 0
// to 255.
int RunOnHost(const std::string& line, std::string* output) {
  FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  // When popen fails, this line is never reached and *output keeps its old value.
  if (output != nullptr) *output = text;
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps the word in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

DeviceNetwork::~DeviceNetwork() { Down(); }

// The three checks run from cheapest to costliest; *why is set only when one of them fails.
bool DeviceNetwork::Available(std::string* why) {
  if (::geteuid() != 0) {
    *why = "a network namespace needs root";
    return false;
  }
  if (RunOnHost("command -v ip && command -v unshare && command -v nsenter") != 0) {
    *why = "ip, unshare or nsenter is missing";
    return false;
  }
  // A veth pair in a namespace of its own, gone with it at once.
  if (RunOnHost("unshare --net ip link add probe0 type veth peer name probe1") != 0) {
    *why = "this host cannot make a network namespace with a veth pair";
    return false;
  }
  return true;
}

bool DeviceNetwork::Up(Eth1 eth1) {
  // A second Up on a network that is already up does nothing and returns false.
  if (number_ != 0) return false;
  std::string output;
  // The holder is given this process as owner and kHolderLife as its life, so it ends with the
  // test process or after 600 seconds.
  const std::string line = ShellQuoted(DevnetScript()) + " up " + ShellQuoted(root_) +
                           (eth1 == Eth1::kPair ? " --no-eth1" : "") + " --owner " +
                           std::to_string(::getpid()) + " --life " + std::to_string(kHolderLife);
  if (RunOnHost(line, &output) != 0) {
    std::fprintf(stderr, "devnet.sh up: %s\n", output.c_str());
    return false;
  }
  // The script's output has to start with "net N"; N becomes number_ and gives the interface names
  // and addresses.
  if (std::sscanf(output.c_str(), "net %d", &number_) != 1) return false;
  // The script writes the holder's pid into the root; an empty or missing file leaves pid at 0,
  // and Up then returns false.
  std::ifstream pid_file(root_ + "/board/net/holder.pid");
  long pid = 0;
  pid_file >> pid;
  holder_ = static_cast<pid_t>(pid);
  return holder_ > 0;
}

void DeviceNetwork::Down() {
  // Does nothing when not up, so the destructor may call it after an explicit Down.
  if (number_ == 0) return;
  RunOnHost(ShellQuoted(DevnetScript()) + " down " + ShellQuoted(root_));
  number_ = 0;
  holder_ = 0;
}

bool DeviceNetwork::PairWith(const DeviceNetwork& other) {
  return RunOnHost(ShellQuoted(DevnetScript()) + " pair " + ShellQuoted(root_) + " " +
                   ShellQuoted(other.root_)) == 0;
}

std::string DeviceNetwork::DeviceAddress(int eth) const {
  return (eth == 0 ? "198.18." : "198.19.") + std::to_string(number_) + ".2";
}

std::string DeviceNetwork::HostAddress(int eth) const {
  return (eth == 0 ? "198.18." : "198.19.") + std::to_string(number_) + ".1";
}

bool DeviceNetwork::ConfigureStatic(int eth, const std::string& address, const std::string& gateway) {
  std::string output;
  // The address and the gateway go to the shell unquoted, so they have to be plain dotted
  // addresses.
  const int status = RunOnHost(ShellQuoted(OrbsimProgram()) + " --root " + ShellQuoted(root_) +
                                   " network eth" + std::to_string(eth) + " static " + address +
                                   " 255.255.255.0 " + gateway,
                               &output);
  if (status != 0) std::fprintf(stderr, "orbsim network: %s\n", output.c_str());
  return status == 0;
}

bool DeviceNetwork::Boot() {
  // Goes through Exec, so networking start runs inside the device's namespace and not on the host.
  return Exec(ShellQuoted(OrbsimProgram()) + " --root " + ShellQuoted(root_) +
              " sh /etc/init.d/networking start") == 0;
}

int DeviceNetwork::Exec(const std::string& line, std::string* output) const {
  return RunOnHost(ShellQuoted(DevnetScript()) + " exec " + ShellQuoted(root_) + " sh -c " +
                       ShellQuoted(line),
                   output);
}

// ---- DaemonNetTest

void DaemonNetTest::SetUp() {
  DaemonTest::SetUp();
  // If the base SetUp failed, the network is not made, and TearDown still runs.
  if (HasFatalFailure()) return;
  std::string why;
  if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
  network_ = std::make_unique<DeviceNetwork>(Root());
  ASSERT_TRUE(network_->Up());
  ASSERT_TRUE(network_->ConfigureStatic(0, network_->DeviceAddress(0), network_->HostAddress(0)));
  ASSERT_TRUE(network_->ConfigureStatic(1, network_->DeviceAddress(1)));
  ASSERT_TRUE(network_->Boot());
  // The daemon has to join the holder's namespaces before StartDaemon is called by the test.
  daemon().JoinNamespacesOf(network_->Holder());
  daemon().SetEnv("ORB_NET", "ns");
}

void DaemonNetTest::TearDown() {
  // The daemon first: the root's network state goes with the root.
  daemon().Kill();
  // The network goes down only after the daemon is killed, because the daemon runs inside the
  // namespace that Down removes.
  network_.reset();
  DaemonTest::TearDown();
}

}  // namespace e2e
