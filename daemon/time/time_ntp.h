// The time thread's side of the NTP daemon: first time from a server, the
// samples of the daemon's reference-clock driver, the status it publishes.
// The interface to the NTP daemon comes later: until then every operation
// here does nothing and reports "no sample" or failure, so that the time
// thread runs all its states as it does when NTP gives nothing.
#pragma once

#include <cstdint>

constexpr const char* NTP_INFO_DEVICE = "/dev/orb_7710_1";
constexpr const char* NTP_STATE_DEVICE = "/dev/orb_7710_0";
constexpr const char* NTP_DRIFT_FILE = "/etc/ntp.drift";

// An NTP sample of the reference-clock driver.
struct tstNTPSample {
  uint8_t bySampleType = 0;
  int32_t lOffsetS = 0;
  int32_t lOffsetUs = 0;
  uint8_t byStratum = 16;
  uint8_t byReach = 0;
};

// The NTP status record of the status query.
struct tstNTPData;

// Runs "/orbapp/bin/ntpdate -b %s" for one server. Not yet connected.
void SetFirstTimeNTP(const char* server);
// One sample from "NTP_INFO_DEVICE": 0 on success, -1 otherwise. Gives no
// sample yet (-1).
int GetNTPSample(tstNTPSample* sample);
// Publishes the chosen NTP source in the OFS_TINFO_NTP_ slots. Not yet
// connected.
void FillNTPState(const tstNTPData* data);
// Writes "0.0\n" to the drift file. Not yet connected.
void InitNTPDriftFile();
// The leap indicator of the last NTP query (0 none, 1 insert, 2 delete): 0
// until the status query is connected.
uint8_t NTPLeapIndicator();
