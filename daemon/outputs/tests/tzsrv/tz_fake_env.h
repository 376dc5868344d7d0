// A time-zone server world in memory: a clock that moves only when the
// server sleeps, a configuration record, a season table and sockets that
// record what is sent.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "daemon/core/daemon_state.h"
#include "daemon/outputs/tz_server.h"

// One recorded send: answers and multicast datagrams share this record and the aSent list, and are
// told apart by nInterface.
struct tstSentDatagram {
  int64_t lMs;       // fake monotonic time of the send
  int nInterface;    // 0 eth0, 1 eth1, -1 an answer
  std::vector<uint8_t> abyData;
};

// Tests steer the fake by setting its public fields before or between server calls, then read
// aSent and aLog. Time moves only through SleepMs, so a test advances the server's clock only by
// letting it sleep.
class CFakeTZEnv : public CTZServerEnv {
 public:
  // UtcSeconds adds lNowMs/1000 to lUtc, so both clocks move together: at the start, UTC reads
  // 1800000000 + 100 = 1800000100.
  int64_t lNowMs = 100000;
  int64_t lUtc = 1800000000;
  bool bConfigLoaded = true;
  tstTZSrvConfig stConfig{};
  // A bit mask of changed configurations; only CFG_CHANGED_TZSERVER is read or cleared here, while
  // RaiseConfigChanged can set any bit.
  uint32_t lChanged = 0;
  // A countdown of pending neutral requests: RequestNeutral sets it and CountDownNeutral lowers
  // it.
  int nNeutral = 0;
  // Sends to an interface marked false return success without recording anything.
  bool abyUsable[2] = {true, true};
  bool bOpenFails = false;
  int nFailSelect = -1;  // interface whose selection fails
  bool bMulticastOpen = false;
  bool bRequestOpen = false;
  int nOpens = 0;
  uint16_t wTableVersion = 0x0707;
  std::deque<tstTZRequest> aRequests;
  std::vector<tstSentDatagram> aSent;
  std::vector<std::string> aLog;

  // These defaults fill in a complete configuration, so tests change only the fields they examine.
  // Every entry slot starts as 255.
  CFakeTZEnv() {
    stConfig.byMode = 2;
    std::strcpy(stConfig.szMcastIP, "239.1.2.3");
    stConfig.lMcastPort = 65534;
    stConfig.byTTL = 1;
    stConfig.lTOTable = 60;
    stConfig.byTOEntry = 1;
    std::memset(stConfig.abyEntry, 255, sizeof stConfig.abyEntry);
  }

  int64_t MonotonicMs() override { return lNowMs; }
  int64_t UtcSeconds() override { return lUtc + lNowMs / 1000; }
  void SleepMs(int64_t ms) override { lNowMs += ms; }
  bool ConfigLoaded() override { return bConfigLoaded; }
  void ReadConfig(tstTZSrvConfig* config) override { *config = stConfig; }
  // Reads and clears the server's bit, so a second call returns false; ConfigChanged below only
  // reads it.
  bool TakeConfigChanged() override {
    const bool set = (lChanged & CFG_CHANGED_TZSERVER) != 0;
    lChanged &= ~CFG_CHANGED_TZSERVER;
    return set;
  }
  bool ConfigChanged() override { return (lChanged & CFG_CHANGED_TZSERVER) != 0; }
  void RaiseConfigChanged(uint32_t bits) override { lChanged |= bits; }
  int NeutralPending() override { return nNeutral; }
  // Only starts the count when none is pending, so repeated requests do not raise it above 1.
  void RequestNeutral() override {
    if (nNeutral == 0) nNeutral = 1;
  }
  void CountDownNeutral() override {
    if (nNeutral > 0) --nNeutral;
  }
  // Seasons 0..99 exist except 42; season n has the standard offset n.
  int GetSeasonEntry(unsigned season, tstSeasonEntry* entry) override {
    // These two cases make the lookup fail with -1, which gives tests a missing season both inside
    // and past the table.
    if (season >= 100 || season == 42) return -1;
    *entry = tstSeasonEntry{};
    entry->byType = SEASON_TYPE_NO_DST;
    entry->lStdOffset = static_cast<int32_t>(season);
    return 0;
  }
  uint16_t SeasonTableVersion() override { return wTableVersion; }
  uint32_t OwnIPv4Eth0() override { return 0x11223344; }
  // nOpens counts successful opens only. bOpenFails makes this and OpenRequestSocket fail alike.
  int OpenMulticast(const tstTZSrvConfig&) override {
    if (bOpenFails) return -1;
    ++nOpens;
    bMulticastOpen = true;
    return 0;
  }
  uint32_t MulticastGroupIPv4() override { return 0x030201EF; }
  // The failure check comes first, so the failing interface returns -1 even when it is marked
  // unusable. Neither path records a datagram.
  int SendMulticast(int interface_index, const uint8_t* data, size_t length) override {
    if (interface_index == nFailSelect) return -1;
    if (!abyUsable[interface_index]) return 0;
    aSent.push_back({lNowMs, interface_index, std::vector<uint8_t>(data, data + length)});
    return 0;
  }
  void CloseMulticast() override { bMulticastOpen = false; }
  int OpenRequestSocket(uint16_t) override {
    if (bOpenFails) return -1;
    bRequestOpen = true;
    return 0;
  }
  // Requests are handed out in the order they were queued. An empty queue returns false and leaves
  // *request untouched.
  bool ReadRequest(tstTZRequest* request) override {
    if (aRequests.empty()) return false;
    *request = aRequests.front();
    aRequests.pop_front();
    return true;
  }
  // Answers are recorded with interface -1 at the current fake time, alongside multicast sends.
  void SendAnswer(const uint8_t* data, size_t length) override {
    aSent.push_back({lNowMs, -1, std::vector<uint8_t>(data, data + length)});
  }
  void CloseRequestSocket() override { bRequestOpen = false; }
  void Log(int, const char* text) override { aLog.push_back(text); }
};

// Fields of a recorded datagram.
inline int SlotOf(const tstSentDatagram& d) { return d.abyData.at(33); }
// Reads bytes 30 and 31 high byte first, the version position in the entry datagram layout.
inline int VersionOf(const tstSentDatagram& d) { return (d.abyData.at(30) << 8) | d.abyData.at(31); }
// Reads the standard-offset bytes 46 and 47 high byte first.
inline int SeasonOf(const tstSentDatagram& d) {  // the fake's seasons carry their number as offset
  return (d.abyData.at(46) << 8) | d.abyData.at(47);
}
