// The state machine of the time-zone server (P_TZServer). Every step does
// one thing and names the next state; everything outside the thread (the
// clock, the configuration, the sockets, the season table) is reached
// through CTZServerEnv, so the steps run in tests without real waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/outputs/tz_datagram.h"
#include "src/orb_util/season_types.h"

enum eTZServerState {
  TZ_STATE_START,        // waits for the configuration
  TZ_STATE_SETUP,        // idle / set-up by mode
  TZ_STATE_WAIT_CYCLE,   // multicast: waits until the cycle is due
  TZ_STATE_SEND_CYCLE,   // multicast: one slot per step
  TZ_STATE_ANSWER,       // request mode: polls for requests
};

constexpr uint8_t TZ_MODE_IDLE_LONG = 1;
constexpr uint8_t TZ_MODE_MULTICAST_2 = 2;
constexpr uint8_t TZ_MODE_MULTICAST_3 = 3;
constexpr uint8_t TZ_MODE_REQUEST = 4;
constexpr uint8_t TZ_MODE_NEUTRAL = 5;
constexpr uint8_t TZ_SLOT_UNUSED = 255;

// The intervals of a neutral cycle.
constexpr int64_t TZ_NEUTRAL_ENTRY_MS = 1000;
constexpr int64_t TZ_NEUTRAL_CYCLE_MS = 10000;

// Requests answered in one poll at most. 1 is the plain pacing (one request,
// 10 ms, the next); more drains what queued up during the 100 ms poll.
constexpr int TZ_REQUESTS_PER_POLL = 1000;

// A received request, as the env hands it to the state machine.
struct tstTZRequest {
  int nSlot;               // 1..15, or -1 (no valid request)
  uint32_t lRequesterIPv4; // network order, 0 for an IPv6 requester
};

class CTZServerEnv {
 public:
  virtual ~CTZServerEnv() = default;
  // A clock that never jumps, in ms, and the device's UTC seconds.
  virtual int64_t MonotonicMs() = 0;
  virtual int64_t UtcSeconds() = 0;
  virtual void SleepMs(int64_t ms) = 0;
  virtual bool ConfigLoaded() = 0;
  virtual void ReadConfig(tstTZSrvConfig* config) = 0;
  // Takes (tests and clears) change bit 0x1000; raises change bits.
  virtual bool TakeConfigChanged() = 0;
  virtual bool ConfigChanged() = 0;
  virtual void RaiseConfigChanged(uint32_t bits) = 0;
  // The number of neutral cycles still to send (process-wide).
  virtual int NeutralPending() = 0;
  // Sets the count to 1 when it is 0; counts it down by one when above 0.
  virtual void RequestNeutral() = 0;
  virtual void CountDownNeutral() = 0;
  virtual int GetSeasonEntry(unsigned season, tstSeasonEntry* entry) = 0;
  virtual uint16_t SeasonTableVersion() = 0;
  virtual uint32_t OwnIPv4Eth0() = 0;  // network order
  // Multicast: open (0 / -1, logged), send on interface 0/1 (0 sent or
  // skipped because the interface has no network data, -1 when it cannot be
  // selected), close (leaves the group).
  virtual int OpenMulticast(const tstTZSrvConfig& config) = 0;
  virtual uint32_t MulticastGroupIPv4() = 0;  // network order, 0 for IPv6
  virtual int SendMulticast(int interface_index, const uint8_t* data, size_t length) = 0;
  virtual void CloseMulticast() = 0;
  // Request mode: open (0 / -1), read one request, answer the request last
  // read, close.
  virtual int OpenRequestSocket(uint16_t port) = 0;
  virtual bool ReadRequest(tstTZRequest* request) = 0;
  virtual void SendAnswer(const uint8_t* data, size_t length) = 0;
  virtual void CloseRequestSocket() = 0;
  virtual void Log(int type, const char* text) = 0;
};

struct tstTZServerState {
  int nState = TZ_STATE_START;
  tstTZSrvConfig stConfig{};
  uint8_t byMode = 0;            // the mode in force (5 while a neutral cycle is forced)
  int nSlot = 1;                 // next slot of the cycle
  bool bNeutralCycle = false;    // the cycle being sent is a neutral one
  int64_t lNextDueMs = 0;        // the next datagram (or cycle) is due
  int64_t lLastSentMs = 0;       // when the last datagram of the cycle was due
  uint32_t lCycleStart = 0;      // seconds since 1993-01-01
  int64_t lEntryMs = TZ_NEUTRAL_ENTRY_MS;  // intervals in force
  int64_t lCycleMs = TZ_NEUTRAL_CYCLE_MS;
  uint16_t wAnswerVersion = 1;
  int nRequestsPerPoll = TZ_REQUESTS_PER_POLL;
};

// Runs one step of the state machine (the thread resets its watch-dog
// counter after each and ends on its run flag).
void TZServerStep(tstTZServerState& state, CTZServerEnv& env);

// The entry datagram of a slot: false when the season cannot be sent (255,
// or GetSeasonEntry fails).
bool MakeTZDatagram(CTZServerEnv& env, unsigned season, uint8_t slot, uint32_t group, uint32_t time,
                    uint16_t version, uint8_t* out);

// Answers what queued up in one poll; returns the number answered.
int AnswerTZRequests(tstTZServerState& state, CTZServerEnv& env);

// Seconds since 1993-01-01 of a device UTC time.
uint32_t TZEpochSeconds(int64_t utc_seconds);
