// The time-zone server's world on the device.
#include "daemon/outputs/tz_server_env.h"

#include <unistd.h>

#include "daemon/config/config_handover.h"
#include "daemon/config/configuration.h"
#include "daemon/core/daemon_state.h"
#include "platform/clock.h"
#include "src/orb_util/network_status.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

// The destructor closes both the multicast socket and the request socket, so a device env that
// goes out of scope leaves neither descriptor open.
CTZServerDeviceEnv::~CTZServerDeviceEnv() {
  CloseMulticast();
  CloseRequestSocket();
}

int64_t CTZServerDeviceEnv::MonotonicMs() {
  timespec ts;
  plat::DeviceClock().Monotonic(&ts);
  // Whole seconds times 1000 plus the nanoseconds cut to whole milliseconds: tv_sec 5, tv_nsec
  // 999999999 gives 5999. The cast to int64_t comes before the multiplication, so the product
  // cannot overflow a narrower time_t.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t CTZServerDeviceEnv::UtcSeconds() {
  timespec ts;
  plat::DeviceClock().Now(&ts);
  // Only the whole seconds of the device clock count; the nanoseconds are dropped.
  return static_cast<int64_t>(ts.tv_sec);
}

void CTZServerDeviceEnv::SleepMs(int64_t ms) { plat::SleepMs(ms); }

bool CTZServerDeviceEnv::ConfigLoaded() { return TestORBState(ORB_STATE_CONFIGURED); }

void CTZServerDeviceEnv::ReadConfig(tstTZSrvConfig* config) { GetTZSrvConfig(config); }

bool CTZServerDeviceEnv::TakeConfigChanged() { return ::TakeConfigChanged(CFG_CHANGED_TZSERVER); }

bool CTZServerDeviceEnv::ConfigChanged() { return TestConfigChanged(CFG_CHANGED_TZSERVER); }

void CTZServerDeviceEnv::RaiseConfigChanged(uint32_t bits) { ::RaiseConfigChanged(bits); }

int CTZServerDeviceEnv::NeutralPending() { return nSendEmptyTZTable.load(std::memory_order_relaxed); }

void CTZServerDeviceEnv::RequestNeutral() {
  int expected = 0;
  // The exchange succeeds only while the count is 0. A count already above 0 is left as it is, and
  // `expected` then holds that count but is not used.
  nSendEmptyTZTable.compare_exchange_strong(expected, 1, std::memory_order_relaxed);
}

void CTZServerDeviceEnv::CountDownNeutral() {
  int count = nSendEmptyTZTable.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads `count` with the current value, so the loop retries
  // with fresh numbers (spurious failures included). It stops once a decrement lands or the count
  // is 0 or below, so the count never goes under 0: 2 becomes 1, 0 stays 0.
  while (count > 0 && !nSendEmptyTZTable.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
  }
}

int CTZServerDeviceEnv::GetSeasonEntry(unsigned season, tstSeasonEntry* entry) {
  return ::GetSeasonEntry(season, entry);
}

uint16_t CTZServerDeviceEnv::SeasonTableVersion() { return SeasonHeaderVersion(GetSeasonHeaderKARU()); }

uint32_t CTZServerDeviceEnv::OwnIPv4Eth0() {
  uint32_t address = 0;
  // `address` starts at 0, so 0 comes back unless GetIPasNbr writes it; its return value is not
  // looked at.
  GetIPasNbr("eth0", &address);
  return address;
}

int CTZServerDeviceEnv::OpenMulticast(const tstTZSrvConfig& config) {
  tstTZGroup group;
  // The configured port is cut to 16 bits, so a value above 65535 wraps (65537 becomes 1).
  if (!ParseTZGroup(config.szMcastIP, static_cast<uint16_t>(config.lMcastPort), &group)) {
    // A text that is no address: the group cannot be joined.
    PrintLogMsg(LOG_TYPE_ERROR, "TZ-Server: setsockopt error 1 -> check GW  ");
    // Returns -1 without opening anything, matching the -1 that OpenTZMulticast can give.
    return -1;
  }
  return OpenTZMulticast(&stMulticast_, group, config.byTTL);
}

uint32_t CTZServerDeviceEnv::MulticastGroupIPv4() {
  // Only an IPv4 group gives its address (network order); an IPv6 group gives 0, as the interface
  // promises.
  return stMulticast_.stGroup.nFamily == AF_INET ? stMulticast_.stGroup.stAddr4.s_addr : 0;
}

int CTZServerDeviceEnv::SendMulticast(int interface_index, const uint8_t* data, size_t length) {
  // An interface that is not usable for the group's family counts as sent (0), so the caller does
  // not treat it as a send failure.
  if (!TZInterfaceUsable(interface_index, stMulticast_.stGroup.nFamily)) return 0;
  return SendTZMulticast(&stMulticast_, interface_index, data, length);
}

void CTZServerDeviceEnv::CloseMulticast() { CloseTZMulticast(&stMulticast_); }

int CTZServerDeviceEnv::OpenRequestSocket(uint16_t port) {
  // Closing first means a reopen, on the same port or another, never leaves the earlier descriptor
  // open.
  CloseRequestSocket();
  nRequestSocket_ = InitOpenSocketv6v4(port);
  // Every negative descriptor is reported as -1, while the descriptor itself is kept in
  // nRequestSocket_.
  return nRequestSocket_ < 0 ? -1 : 0;
}

bool CTZServerDeviceEnv::ReadRequest(tstTZRequest* request) {
  if (nRequestSocket_ < 0) return false;
  // nSlot is written before bReceived is tested, so the caller should use the request only when
  // this returns true.
  request->nSlot = ReadSeasonRequestv6v4(nRequestSocket_, &stFrom_, &stRequest_);
  if (!stRequest_.bReceived) return false;
  // stFrom_ and stRequest_ keep the last request, so SendAnswer replies to this sender.
  request->lRequesterIPv4 = RequesterIPv4(stFrom_);
  return true;
}

void CTZServerDeviceEnv::SendAnswer(const uint8_t* data, size_t length) {
  // The answer goes to the sender of the last request ReadRequest took; with no socket open
  // nothing is sent.
  if (nRequestSocket_ >= 0) SendSeasonAnswer(nRequestSocket_, stFrom_, &stRequest_, data, length);
}

void CTZServerDeviceEnv::CloseRequestSocket() {
  // -1 marks "closed", so calling this twice, or with nothing open, does nothing.
  if (nRequestSocket_ < 0) return;
  close(nRequestSocket_);
  nRequestSocket_ = -1;
}

void CTZServerDeviceEnv::Log(int type, const char* text) { PrintLogMsg(type, text); }
