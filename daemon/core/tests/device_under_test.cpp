/*
 * Builds one device that runs on its own: the constructor makes a temporary root, lays out the
 * simulated root, the installation data and the NTP programs, opens a Board on it and picks a
 * System V key that nothing holds yet, and ok_ is set only when every step worked. UpNetwork, an
 * optional GiveEth1 and BootNetwork prepare the namespace; Start boots the network if that is not
 * done, then starts the daemon in the holder's namespaces with the root and the key in its
 * environment. Area attaches on first use to the shared data area that the daemon made under that
 * key. Stop kills the daemon and the device's processes and removes the shared memory and the
 * semaphores; the destructor then takes the network down and deletes the root.
 */
#include "daemon/core/tests/device_under_test.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "install/install_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/shm_keys.h"
#include "sim/ntp/install_programs.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"
#include "sim/root/root_init.h"
#include "sim/world/world_binding.h"

namespace e2e {
namespace {

std::string MakeTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used unless it is unset or empty; mkdtemp rewrites the XXXXXX in place, so the
  // pattern is copied into a writable, NUL-terminated buffer.
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/orbntp-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // An empty string means no root could be made, and the constructor then leaves ok_ false.
  return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// Keys no other device of this test process uses nor anything else holds.
key_t UnusedKey() {
  static int counter = 0;
  for (;;) {
    // The low 16 bits of the pid, shifted up by 8, are joined with the low byte of a counter
    // shared by every device of this process; pid 0x1234 with counter 1 gives 0x53123401.
    const int low = (::getpid() & 0xffff) << 8 | (++counter & 0xff);
    const key_t key = static_cast<key_t>(0x53000000 | low);
    // A key is taken only when neither a shared memory segment nor a semaphore set exists under
    // it.
    if (::shmget(key, 0, 0) < 0 && ::semget(key, 0, 0) < 0) return key;
  }
}

std::string CommandLineOf(const std::string& pid) {
  std::string text;
  if (!sim::ReadWholeFile("/proc/" + pid + "/cmdline", &text)) return "";
  // /proc cmdline separates arguments with NUL bytes; they become blanks so that a search can span
  // several arguments.
  for (char& c : text) c = c == '\0' ? ' ' : c;
  return text;
}

}  // namespace

std::vector<pid_t> ProcessesNaming(const std::string& text) {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    // Entries of /proc whose names are not numbers give 0 from atoi and are skipped; the test
    // process is skipped too.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == ::getpid()) continue;
    // A process that ended during the scan has no readable cmdline and gives "", so it does not
    // match.
    if (CommandLineOf(entry->d_name).find(text) != std::string::npos) pids.push_back(pid);
  }
  ::closedir(proc);
  return pids;
}

// root_ is declared before network_, so network_ is built from a root_ that is already set.
DeviceUnderTest::DeviceUnderTest() : root_(MakeTempRoot()), network_(root_) {
  // Devices on one link need MAC addresses of their own.
  static unsigned devices = 0;
  sim::RootOptions options;
  // The static counter gives every device of the process a different suffix: 0x4e5401 for the
  // first, 0x4e5402 for the second.
  options.mac_suffix = 0x4e5400 + ++devices;
  // The first step that fails ends the constructor with board_ null and key_ 0, which Stop and the
  // destructor check.
  if (root_.empty() || sim::InitRoot(root_, options) != 0 || install::InstallDeviceData(root_, true) != 0 ||
      sim::InstallNtpPrograms(root_) != 0) {
    return;
  }
  board_ = std::make_unique<sim::Board>(root_);
  key_ = UnusedKey();
  ok_ = true;
}

DeviceUnderTest::~DeviceUnderTest() {
  // Stop comes before Down because the daemon and the NTP programs run in the namespace, and
  // board_ is released before its root is deleted.
  Stop();
  network_.Down();
  board_.reset();
  if (!root_.empty()) sim::RemoveTree(root_);
}

bool DeviceUnderTest::UpNetwork(DeviceNetwork::Eth1 eth1) {
  if (!network_.Up(eth1)) return false;
  if (!network_.ConfigureStatic(0, network_.DeviceAddress(0), network_.HostAddress(0))) return false;
  // With kPair, eth1 stays unconfigured until GiveEth1 gives it its address on the pair's link.
  return eth1 == DeviceNetwork::Eth1::kPair || network_.ConfigureStatic(1, network_.DeviceAddress(1));
}

bool DeviceUnderTest::BootNetwork() {
  // After one success, networking start does not run again; a failed boot can be tried again by a
  // later call.
  booted_ = booted_ || network_.Boot();
  return booted_;
}

bool DeviceUnderTest::Start() {
  if (!ok_ || !BootNetwork()) return false;
  daemon_.JoinNamespacesOf(network_.Holder());
  daemon_.SetEnv("ORB_ROOT", root_);
  daemon_.SetEnv("ORB_NET", "ns");
  // The shared memory and the semaphores use the same key value; Area and Stop depend on that.
  daemon_.SetEnv(SHM_KEY_ENV, std::to_string(key_));
  daemon_.SetEnv(SEM_KEY_ENV, std::to_string(key_));
  return daemon_.Start();
}

void DeviceUnderTest::Stop() {
  daemon_.Kill();
  // board_ is null when the constructor failed, and then there are no device processes to list.
  if (board_) {
    // Processes the device started in a session of their own; ntpsec ends
    // with its NTP program.
    sim::ProcView view(*board_);
    for (const sim::DeviceProcess& process : view.Processes()) {
      if (process.pid != ::getpid()) ::kill(process.pid, SIGKILL);
    }
  }
  for (pid_t pid : NtpsecPids()) ::kill(pid, SIGKILL);
  // Dropping the area makes the next Area() attach anew, for example after a restart.
  area_.reset();
  if (key_ != 0) {
    const int shm = ::shmget(key_, 0, 0);
    if (shm >= 0) ::shmctl(shm, IPC_RMID, nullptr);
    const int sem = ::semget(key_, 0, 0);
    if (sem >= 0) ::semctl(sem, 0, IPC_RMID);
  }
}

bool DeviceUnderTest::ShareWorldOf(const DeviceUnderTest& other) const {
  const std::string own = sim::WorldPath(root_);
  ::unlink(own.c_str());
  return ::symlink(sim::WorldPath(other.root_).c_str(), own.c_str()) == 0;
}

bool DeviceUnderTest::JoinAsPair(DeviceUnderTest& b, std::string* net) {
  if (!b.ShareWorldOf(*this) || !UpNetwork(DeviceNetwork::Eth1::kPair) || !b.UpNetwork(DeviceNetwork::Eth1::kPair) ||
      !network_.PairWith(b.network_)) {
    return false;
  }
  *net = "198.19." + std::to_string(network_.Number());
  // Both ends of the link up before either daemon starts.
  return GiveEth1(*net + ".2") && b.GiveEth1(*net + ".3") && BootNetwork() && b.BootNetwork();
}

std::string DeviceUnderTest::File(const std::string& device_path) const {
  std::string text;
  return sim::ReadWholeFile(root_ + device_path, &text) ? text : std::string();
}

int DeviceUnderTest::LogCount(const std::string& text) const {
  const std::string log = File("/var/log/orb.log");
  int count = 0;
  // The search goes on after the end of each match, so matches do not overlap: "aa" counts once in
  // "aaa".
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

bool DeviceUnderTest::WriteFile(const std::string& device_path, const std::string& content) const {
  return sim::WriteWholeFile(root_ + device_path, content);
}

bool DeviceUnderTest::SetSetting(const std::string& section, const std::string& key,
                                 const std::string& value) const {
  std::string conf = File("/etc/orb7710.conf");
  // The section header has to be a whole line, and the section ends at the next line that starts
  // with '['.
  const size_t start = conf.find("[" + section + "]\n");
  if (start == std::string::npos) return false;
  const size_t end = conf.find("\n[", start);
  const size_t at = conf.find("\n" + key + "=", start);
  // A key found only after the next section header belongs to another section and is not changed.
  if (at == std::string::npos || (end != std::string::npos && at > end)) return false;
  const size_t line_end = conf.find('\n', at + 1);
  // Only the rest of that line is replaced: "server=a" with value b becomes "server=b"; when the
  // key is on the last line without a newline, everything to the end is replaced.
  conf.replace(at + 1, line_end - at - 1, key + "=" + value);
  return WriteFile("/etc/orb7710.conf", conf);
}

std::string DeviceUnderTest::Logs() const {
  return "--- orb.log\n" + File("/var/log/orb.log") + "--- orberror.log\n" + File("/var/log/orberror.log") +
         "--- ntpd.log\n" + File("/var/log/ntpd.log");
}

CConfigData* DeviceUnderTest::Area() {
  if (!area_) {
    // Stays null until the daemon has made both the segment and the semaphores under key_, and a
    // later call tries again.
    if (::shmget(key_, 0, 0) < 0 || ::semget(key_, 0, 0) < 0) return nullptr;
    // The keys are read from the environment when the area is attached.
    const std::string shm = std::getenv(SHM_KEY_ENV) != nullptr ? std::getenv(SHM_KEY_ENV) : "";
    const std::string sem = std::getenv(SEM_KEY_ENV) != nullptr ? std::getenv(SEM_KEY_ENV) : "";
    ::setenv(SHM_KEY_ENV, std::to_string(key_).c_str(), 1);
    ::setenv(SEM_KEY_ENV, std::to_string(key_).c_str(), 1);
    auto area = std::make_unique<CConfigData>();
    const bool attached = area->CreateConfigDataBuffer(false);
    // The test process's own keys come back; a variable that was set but empty ends up unset.
    if (shm.empty()) ::unsetenv(SHM_KEY_ENV); else ::setenv(SHM_KEY_ENV, shm.c_str(), 1);
    if (sem.empty()) ::unsetenv(SEM_KEY_ENV); else ::setenv(SEM_KEY_ENV, sem.c_str(), 1);
    if (!attached) return nullptr;
    area_ = std::move(area);
  }
  return area_.get();
}

uint32_t DeviceUnderTest::OrbState() { return static_cast<uint32_t>(AreaLong(OFS_ORB_STATE)); }

uint8_t DeviceUnderTest::AreaByte(int32_t offset) {
  uint8_t value = 0;
  // Every area reader returns zeros when there is no area yet.
  if (Area() != nullptr) Area()->GetConfigByte(offset, &value);
  return value;
}

int32_t DeviceUnderTest::AreaLong(int32_t offset) {
  int32_t value = 0;
  if (Area() != nullptr) Area()->GetConfigLong(offset, &value);
  return value;
}

std::string DeviceUnderTest::AreaText(int32_t offset, int32_t length) {
  std::vector<char> text(static_cast<size_t>(length), '\0');
  if (Area() != nullptr) Area()->GetConfigData(offset, text.data(), length);
  return std::string(text.data(), text.size());
}

bool DeviceUnderTest::AlarmSet(int alarm) {
  uint8_t bits[8] = {};
  if (Area() != nullptr) Area()->GetConfigData(OFS_ALSTATE_ALARMS, bits, sizeof bits);
  // Alarm n is bit n%8 of byte n/8 of eight bytes, so alarm 10 is byte 1 with mask 0x04; n has to
  // lie from 0 to 63.
  return (bits[alarm / 8] & (1u << (alarm % 8))) != 0;
}

std::string DeviceUnderTest::NtpSource() {
  std::string text = AreaText(OFS_TINFO_NTP_SOURCE, 64);
  // Only trailing blanks are cut; a field of nothing but blanks gives "", because npos + 1 is 0.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int64_t DeviceUnderTest::ClockOffset() {
  // Needs board_, so it is valid only when ok() is true.
  const sim::ClockReading reading = sim::SimClock(*board_).Read();
  return reading.device_ns - reading.utc_ns;
}

std::vector<pid_t> DeviceUnderTest::NtpsecPids() const {
  // The match is on the ntpsec.conf path under this root, so the ntpsec of another device does not
  // match.
  return root_.empty() ? std::vector<pid_t>() : ProcessesNaming(root_ + "/var/run/ntpsec.conf");
}

std::vector<pid_t> DeviceUnderTest::ProcessesOfRoot() const {
  // The trailing slash makes only paths inside the root match, not the bare root path as a prefix
  // of a longer name.
  return root_.empty() ? std::vector<pid_t>() : ProcessesNaming(root_ + "/");
}

}  // namespace e2e
