// The time thread's side of the NTP daemon's devices and programs: first
// time from a server, the samples of the daemon's reference-clock driver,
// the device's own state for that driver, and the drift file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* NTP_INFO_DEVICE = "/dev/orb_7710_1";
constexpr const char* NTP_STATE_DEVICE = "/dev/orb_7710_0";
constexpr const char* NTP_DRIFT_FILE = "/etc/ntp.drift";
constexpr size_t NTP_SAMPLE_RECORD_SIZE = 104;
constexpr size_t NTP_REFCLOCK_RECORD_SIZE = 6;
// Reference id the device gives its own time.
constexpr const char* NTP_REFCLOCK_ID = "ORB";
// Leap indicator of the reference-clock record.
constexpr uint8_t NTP_LEAP_NONE = 0;
constexpr uint8_t NTP_LEAP_INSERT = 1;
constexpr uint8_t NTP_LEAP_DELETE = 2;

// An NTP sample of the reference-clock driver.
struct tstNTPSample {
  uint8_t bySampleType = 0;
  int32_t lOffsetS = 0;
  int32_t lOffsetUs = 0;
  uint8_t byStratum = 16;
  uint8_t byReach = 0;
};

// The sample record (little-endian): byte 1 sample type, 32-bit offset
// seconds at byte 4, 32-bit offset microseconds at byte 8, stratum at byte
// 56, reach at byte 58.
void DecodeNTPSample(const uint8_t (&record)[NTP_SAMPLE_RECORD_SIZE], tstNTPSample* sample);
// The reference-clock record: stratum, leap indicator, the id's first three
// characters and a NUL.
void EncodeRefclockRecord(uint8_t stratum, uint8_t leap, const char* id,
                          uint8_t (&record)[NTP_REFCLOCK_RECORD_SIZE]);

// Runs "/orbapp/bin/ntpdate -b %s" for one server (its address one quoted
// shell word) and logs "... SetFirstTimeNTP! %s"; the time thread counts as
// alive meanwhile (up to 60 s of its time-outs). An address with a control
// character is refused and logged.
void SetFirstTimeNTP(const char* server);
// One sample from "NTP_INFO_DEVICE" (opened, read and closed): 0, or -1 when
// the device cannot be opened ("GetNTPSample: Can't open NTP_INFO_DEVICE")
// or a full record is not there.
int GetNTPSample(tstNTPSample* sample);
// Tells the reference-clock driver the device's state through
// "NTP_STATE_DEVICE": 0, or -1 when it cannot be opened or written (logged).
int SetRefclockInfo(uint8_t stratum, uint8_t leap, const char* id);
// Writes "0.0\n" to the drift file (mode 0644); perror "NTP_DRIFT_FILE open"
// when it cannot be opened.
void InitNTPDriftFile();
