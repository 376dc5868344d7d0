#include "tools/timesim/sim_device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "daemon/config/config_file.h"
#include "daemon/config/config_handover.h"
#include "daemon/config/configuration.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_main.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/device_handles.h"
#include "daemon/hw/hw_fpga_download.h"
#include "daemon/hw/hw_i2c.h"
#include "daemon/time/time_leap.h"
#include "daemon/time/time_ntp_status.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "install/install_data.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "shared_data/config_data.h"
#include "shared_data/shm_keys.h"
#include "src/orb_util/season_table.h"
#include "sim/clock/clock_state.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/root/file_util.h"
#include "sim/root/root_init.h"
#include "sim/root/sim_backend.h"
#include "sim/shell/command_registry.h"
#include "sim/world/world_state.h"

namespace timesim {
namespace {

constexpr const char* kFpgaModule = "/sbin/insmod /lib/modules/orb_fpga.ko";
constexpr const char* kMainModule = "/sbin/insmod /lib/modules/orb7710mod.ko";
constexpr const char* kMakerSeasonFile = "/etc/krsn.tbl";
constexpr const char* kUserSeasonFile = "/etc/usersn.tbl";

void CloseInput(std::atomic<int>& handle) {
  const int fd = handle.exchange(0);
  if (fd > 0) plat::Close(fd);
}

bool OpenInput(const char* path, std::atomic<int>& handle) {
  const int fd = plat::Open(path, O_RDWR);
  if (fd <= 0) return false;
  handle.store(fd);
  return true;
}

// A key no System V object uses yet, from the process id: the device's own
// keys (4911, 101) and those of other runs stay untouched.
key_t FreeKey() {
  for (int counter = 1; counter < 256; ++counter) {
    const key_t key = static_cast<key_t>(0x50000000 | (getpid() & 0x3fffff) << 8 | counter);
    if (shmget(key, 0, 0) < 0 && semget(key, 0, 0) < 0) return key;
  }
  return -1;
}

std::string SourceOf(sim::ReceiverType receiver) {
  return receiver == sim::ReceiverType::kGps ? "2" : receiver == sim::ReceiverType::kDcf77 ? "1" : "0";
}

// The words the time threads share start as in a fresh process, so a second
// run in one process repeats the first.
void ResetTimeWords() {
  ClearAllAlarms(stAlarm);
  lConfigChanged.store(0);
  lORBState.store(0);
  ClearTimeSample(STRATUM_UNSYNCHRONISED);
  byStratumORB.store(STRATUM_UNSYNCHRONISED);
  byStratumSource.store(STRATUM_UNSYNCHRONISED);
  byStratumLink.store(STRATUM_UNSYNCHRONISED);
  bySourceLink.store(0);
  bMasterOk.store(false);
  byLeapSec.store(0);
  byNtpReach.store(0);
  TakeQuartzReload();
  SetLeapSettings(0, 0);
  stManualTimeDiff.Set(timeval{0, 0});
}

// The simulator has no network and no NTP daemon: a stand-in keeps the
// device's "/orbapp/bin/ntpd" in its process list until the time thread
// stops it (or the root is gone), and the status query finds no daemon.
// Both keep a run independent of the host's scheduling and network.
int StandInNtpd(sim::CommandContext& context, const std::vector<std::string>&) {
  const std::string board = context.board.HostPath("/");
  for (int second = 0; second < 3600 && ::access(board.c_str(), F_OK) == 0; ++second) ::sleep(1);
  return 0;
}

int NoNtpDaemon(tstNTPData*) { return 0; }

}  // namespace

bool SimDevice::ChooseIpcKeys() {
  const key_t key = FreeKey();
  if (key < 0) return false;
  ::setenv(SHM_KEY_ENV, std::to_string(key).c_str(), 1);
  ::setenv(SEM_KEY_ENV, std::to_string(key).c_str(), 1);
  keys_set_ = true;
  return true;
}

bool SimDevice::WriteTimeSettings(const Scenario& scenario, std::string* error) {
  if (OpenConfigFile() != 0) {
    *error = "the configuration file cannot be opened";
    return false;
  }
  CConfigEdit edit;
  StoreTextToFile("TIMESOURCE", "SourceType", SourceOf(scenario.receiver).c_str());
  const uint32_t core_type = scenario.oscillator.type == sim::kIdealOscType ? 0 : scenario.oscillator.type;
  StoreTextToFile("TIME_ADJ", "CoreType", std::to_string(core_type).c_str());
  for (const TimeSetting& setting : scenario.settings) {
    StoreTextToFile(setting.section.c_str(), setting.key.c_str(), std::to_string(setting.value).c_str());
  }
  if (edit.Commit() != CfgSave::Stored) {
    *error = "the time settings cannot be stored";
    return false;
  }
  return true;
}

bool SimDevice::Prepare(const Scenario& scenario, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/timesim-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    *error = "cannot create a temporary folder";
    return false;
  }
  root_ = name.data();
  if (sim::InitRoot(root_) != 0 || install::InstallDeviceData(root_, true) != 0) {
    *error = "cannot lay out the device root " + root_;
    return false;
  }
  board_ = std::make_unique<sim::Board>(root_);
  ::setenv("ORB_ROOT", root_.c_str(), 1);
  previous_ = plat::Install(sim::MakeSimBackend(root_));
  backend_installed_ = true;
  sim::RegisterCommand("/orbapp/bin/ntpd", StandInNtpd);
  SetNTPDataQuery(NoNtpDaemon);
  if (!ChooseIpcKeys()) {
    *error = "no free System V key";
    return false;
  }
  // The daemon's start: bus, production data (the variant), lines, the
  // configuration, modules and FPGA, the area, the inputs.
  if (OpenI2CBus() != 0) {
    *error = "the I2C bus cannot be opened";
    return false;
  }
  if (CheckProductionData() != 0) {
    *error = "the production data do not fit the board";
    return false;
  }
  InitHardware();
  if (!WriteTimeSettings(scenario, error)) return false;
  if (LoadSeasonTables(kMakerSeasonFile, kUserSeasonFile) == SeasonLoadResult::kNoMakerTable) {
    *error = "the season table cannot be loaded";
    return false;
  }
  plat::System(kFpgaModule);
  if (DownloadFPGA() != 0) {
    *error = "the FPGA cannot be configured";
    return false;
  }
  plat::System(kMainModule);
  poConfigData = new CConfigData;
  if (!poConfigData->CreateConfigDataBuffer(true)) {
    *error = "the Shared data area cannot be created";
    return false;
  }
  FillConfigData();
  if (!OpenInput(DCF1_IN_DEVICE, nDCF1DeviceHandle) || !OpenInput(DCF2_IN_DEVICE, nDCF2DeviceHandle)) {
    *error = "the DCF inputs cannot be opened";
    return false;
  }
  ResetTimeWords();
  lORBState.store(ORB_STATE_CONFIGURED);
  return true;
}

void SimDevice::PlaceWorld(const Scenario& scenario, int64_t start_true_ns) {
  sim::WorldState world(board_->StatePath(sim::kWorldFile));
  for (const Leap& leap : scenario.leaps) sim::ScheduleWorldLeap(world, leap.utc_s, leap.direction);
  sim::PlaceWorld(world, scenario.start_utc_ns);

  // The device clock starts afresh at the start: its reference moves there
  // without integrating the oscillator over the span since the root was
  // laid out (the virtual time starts ahead of the host's time).
  sim::OscModel model = scenario.oscillator;
  model.aging_origin_ns = start_true_ns;
  sim::ClockState clock(board_->StatePath(sim::kClockFile));
  clock.Update([&](sim::ClockParams& params) {
    params.ref_true_ns = start_true_ns;
    params.ref_dev_ns = start_true_ns + scenario.offset_ns;
    params.ref_dev_atto = 0;
    params.slew_ns = 0;
    params.osc = model;
  });

  sim::ReceiverSettings receiver = sim::DefaultReceiver(scenario.receiver, start_true_ns);
  receiver.seed = scenario.seed;
  if (scenario.jitter_ns >= 0) receiver.jitter_ns = scenario.jitter_ns;
  receiver.extra_delay_ns = scenario.delay_ns;
  if (scenario.satellites >= 0) receiver.satellites = static_cast<uint8_t>(scenario.satellites);
  receiver.leap_fault = static_cast<uint8_t>(scenario.leap_fault);
  if (!scenario.outages.empty()) {
    receiver.outage_from_ns = start_true_ns + scenario.outages.front().from_ns;
    receiver.outage_to_ns = start_true_ns + scenario.outages.front().to_ns;
  }
  sim::SetReceiver(*board_, sim::kReceiverInput, receiver);
}

SimDevice::~SimDevice() {
  CloseInput(nDCF1DeviceHandle);
  CloseInput(nDCF2DeviceHandle);
  CloseI2CBus();
  delete poConfigData;  // removes the segment and the semaphore it created
  poConfigData = nullptr;
  CloseConfigFile();
  lORBState.store(0);
  if (keys_set_) {
    ::unsetenv(SHM_KEY_ENV);
    ::unsetenv(SEM_KEY_ENV);
  }
  board_.reset();
  if (backend_installed_) plat::Install(std::move(previous_));
  ::unsetenv("ORB_ROOT");
  if (!root_.empty() && !keep_) sim::RemoveTree(root_);
}

}  // namespace timesim
