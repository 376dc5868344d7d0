// Two devices on one link (eth1 to eth1) send and watch SINEC H1 time
// frames on eth1: two masters each see the other's frames, raise alarm 27
// and stop sending; a slave receives its master's frames without alarm and
// raises alarm 28 once the master's cable is pulled. Both roots share one
// world at ten times the host's pace; the redundancy roles come from the
// simulated board's stand-in (board/role). Needs root for the namespaces.
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/tests/device_network.h"
#include "install/install_data.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/shm_keys.h"
#include "sim/board/board_state.h"
#include "sim/board/phy.h"
#include "sim/board/sinec_driver.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/root/file_util.h"
#include "sim/root/proc_view.h"
#include "sim/root/root_init.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = 1000000000;
constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kTimeSet = 0x100;
constexpr int kAlarmForeign = 27;
constexpr int kAlarmNoMaster = 28;
// Host seconds: the first receiver telegram (within a device minute) and
// the start of the daemon, then some device minutes of SINEC.
constexpr int kLimitSeconds = 60;

// One device: a fresh root of its own with a network namespace whose eth1
// is left for the pair, System V keys of its own, and the built daemon.
class Device {
 public:
  explicit Device(unsigned number) : root_(MakeRoot()), network_(root_) {
    sim::RootOptions options;
    options.mac_suffix = 0x51ec00 + number;  // devices on one link need MACs of their own
    if (root_.empty() || sim::InitRoot(root_, options) != 0 || install::InstallDeviceData(root_, true) != 0) return;
    board_ = std::make_unique<sim::Board>(root_);
    key_ = static_cast<key_t>(0x51000000 | (::getpid() & 0xffff) << 8 | number);
    ok_ = true;
  }
  ~Device() {
    area_.reset();
    daemon_.Kill();
    if (board_) {
      sim::ProcView view(*board_);
      for (const sim::DeviceProcess& process : view.Processes()) {
        if (process.pid != ::getpid()) ::kill(process.pid, SIGKILL);
      }
    }
    const int shm = ::shmget(key_, 0, 0);
    if (shm >= 0) ::shmctl(shm, IPC_RMID, nullptr);
    const int sem = ::semget(key_, 0, 0);
    if (sem >= 0) ::semctl(sem, 0, IPC_RMID);
    network_.Down();
    board_.reset();
    if (!root_.empty()) sim::RemoveTree(root_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool ok() const { return ok_; }
  const std::string& Root() const { return root_; }
  sim::Board& board() { return *board_; }
  DeviceNetwork& network() { return network_; }

  // Lets the device's world be `other`'s.
  bool ShareWorldOf(const Device& other) const {
    const std::string own = sim::WorldPath(root_);
    ::unlink(own.c_str());
    return ::symlink(sim::WorldPath(other.root_).c_str(), own.c_str()) == 0;
  }
  // SINEC mode 1 on eth1, the role of the stand-in.
  bool Configure(const std::string& role) const {
    std::string conf;
    if (!sim::ReadWholeFile(root_ + "/etc/orb7710.conf", &conf)) return false;
    const std::pair<std::string, std::string> lines[] = {{"sinecmode=0\n", "sinecmode=1\n"},
                                                         {"sinecinterface=0\n", "sinecinterface=2\n"}};
    for (const auto& line : lines) {
      const size_t at = conf.find(line.first);
      if (at == std::string::npos) return false;
      conf.replace(at, line.first.size(), line.second);
    }
    return sim::WriteWholeFile(root_ + "/etc/orb7710.conf", conf) && SetRole(role);
  }
  bool Start() {
    if (!network_.Boot()) return false;
    daemon_.JoinNamespacesOf(network_.Holder());
    daemon_.SetEnv("ORB_ROOT", root_);
    daemon_.SetEnv("ORB_NET", "ns");
    daemon_.SetEnv(SHM_KEY_ENV, std::to_string(key_));
    daemon_.SetEnv(SEM_KEY_ENV, std::to_string(key_));
    return daemon_.Start();
  }

  // OFS_ORB_STATE of the daemon's Shared data area (0 before it exists).
  uint32_t OrbState() {
    if (!area_) {
      if (::shmget(key_, 0, 0) < 0 || ::semget(key_, 0, 0) < 0) return 0;
      // The area is attached under the keys of the environment.
      ::setenv(SHM_KEY_ENV, std::to_string(key_).c_str(), 1);
      ::setenv(SEM_KEY_ENV, std::to_string(key_).c_str(), 1);
      auto area = std::make_unique<CConfigData>();
      const bool attached = area->CreateConfigDataBuffer(false);
      ::unsetenv(SHM_KEY_ENV);
      ::unsetenv(SEM_KEY_ENV);
      if (!attached) return 0;
      area_ = std::move(area);
    }
    int32_t state = 0;
    area_->GetConfigLong(OFS_ORB_STATE, &state);
    return static_cast<uint32_t>(state);
  }
  bool SetRole(const std::string& role) const { return sim::WriteWholeFile(root_ + "/board/role", role + "\n"); }

  sim::SinecState Driver() const { return sim::ReadState<sim::SinecState>(*board_, sim::SinecState::kFile); }
  // Whether the alarm log shows alarm n set now (more set lines than cleared).
  bool AlarmOn(int n) const {
    const std::string log = File("/var/log/orberror.log");
    char set[32];
    char cleared[32];
    std::snprintf(set, sizeof set, "Alarm %02d set:", n);
    std::snprintf(cleared, sizeof cleared, "Alarm %02d clear:", n);
    return Count(log, set) > Count(log, cleared);
  }
  std::string Logs() const {
    const sim::SinecState driver = Driver();
    return "--- driver: mask " + std::to_string(driver.send_mask) + " sent " + std::to_string(driver.frames_sent) +
           " received " + std::to_string(driver.frames_received) + " on network " +
           std::to_string(driver.on_network) + "\n--- " + root_ + " orb.log\n" + File("/var/log/orb.log") + "--- orberror.log\n" +
           File("/var/log/orberror.log") + "--- stderr\n" + daemon_.Errors();
  }

 private:
  static std::string MakeRoot() {
    char name[] = "/tmp/orbsinec-test-XXXXXX";
    return ::mkdtemp(name) != nullptr ? std::string(name) : std::string();
  }
  std::string File(const std::string& device_path) const {
    std::string text;
    return sim::ReadWholeFile(root_ + device_path, &text) ? text : std::string();
  }
  static int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  bool ok_ = false;
  std::string root_;
  std::unique_ptr<sim::Board> board_;
  key_t key_ = 0;
  DeviceNetwork network_;
  DaemonProcess daemon_;
  std::unique_ptr<CConfigData> area_;
};

class SinecE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
    a_ = std::make_unique<Device>(1);
    b_ = std::make_unique<Device>(2);
    ASSERT_TRUE(a_->ok() && b_->ok());
    ASSERT_TRUE(b_->ShareWorldOf(*a_));
    ASSERT_TRUE(a_->network().Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(b_->network().Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(a_->network().PairWith(b_->network()));
    sim::WorldState world(sim::WorldPath(a_->Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kWorldSpeed));
    // Receivers switched on two minutes ago: the time is set at the next
    // minute's telegram.
    const int64_t now = world.TrueNow();
    for (Device* device : {a_.get(), b_.get()}) {
      ASSERT_EQ(sim::SetReceiver(device->board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, now - 120 * kSec)),
                0);
    }
  }
  std::string BothLogs() const { return "=== A\n" + a_->Logs() + "=== B\n" + b_->Logs(); }

  std::unique_ptr<Device> a_;
  std::unique_ptr<Device> b_;
};

TEST_F(SinecE2ETest, TwoMastersSeeEachOtherAndStopSending) {
  ASSERT_TRUE(a_->Configure("master") && b_->Configure("master"));
  ASSERT_TRUE(a_->Start() && b_->Start());
  for (Device* device : {a_.get(), b_.get()}) {
    EXPECT_TRUE(WaitUntil([&] { return device->Driver().frames_sent > 0; }, kLimitSeconds)) << BothLogs();
    EXPECT_EQ(device->Driver().on_network, 1u);
  }
  for (Device* device : {a_.get(), b_.get()}) {
    EXPECT_TRUE(WaitUntil([&] { return device->AlarmOn(kAlarmForeign); }, kLimitSeconds)) << BothLogs();
    EXPECT_GE(device->Driver().frames_received, 2u);
    // Stopped sending (the alarm is raised just before the driver is disabled).
    EXPECT_TRUE(WaitUntil([&] { return device->Driver().send_mask == 0; }, kLimitSeconds)) << BothLogs();
  }
}

TEST_F(SinecE2ETest, SlaveFollowsItsMasterUntilTheCableIsPulled) {
  // A slave takes its time from its master's signal, which is not
  // simulated: B takes the first time from its receiver, then the role.
  ASSERT_TRUE(a_->Configure("master") && b_->Configure("none"));
  ASSERT_TRUE(a_->Start() && b_->Start());
  ASSERT_TRUE(WaitUntil([&] { return (b_->OrbState() & kTimeSet) != 0; }, kLimitSeconds)) << BothLogs();
  ASSERT_TRUE(b_->SetRole("slave"));
  ASSERT_TRUE(WaitUntil([&] { return b_->Driver().frames_received >= 3; }, kLimitSeconds)) << BothLogs();
  const sim::SinecState master = a_->Driver();
  const sim::SinecState slave = b_->Driver();
  EXPECT_EQ(master.send_mask, 2);  // eth1 as master
  EXPECT_EQ(slave.send_mask, 2 << 2);  // eth1 as listening slave
  EXPECT_EQ(slave.frames_sent, 0u);
  EXPECT_EQ(master.frames_received, 0u);
  sim::SinecTime time;
  ASSERT_TRUE(sim::ParseSinecFrame(slave.last_received, sizeof slave.last_received, &time));
  EXPECT_EQ(time.offset, master.offset);
  EXPECT_EQ(time.state_word & 0x8, 0x8);
  EXPECT_FALSE(b_->AlarmOn(kAlarmNoMaster)) << BothLogs();
  EXPECT_FALSE(a_->AlarmOn(kAlarmForeign)) << BothLogs();

  // The master's cable pulled: its frames stop, and 20 device seconds later
  // the slave raises alarm 28.
  ASSERT_EQ(sim::SetPhyCable(a_->board(), 1, false), 0);
  EXPECT_TRUE(WaitUntil([&] { return b_->AlarmOn(kAlarmNoMaster); }, kLimitSeconds)) << BothLogs();
}

}  // namespace
}  // namespace e2e
