// The local state of the time thread P_Time: its numbered step, the
// settings it works with, its counters and what it remembers from one pass
// to the next. Each state of the loop is a function of this record
// (time_steps.h); the thread body only repeats the step of the current state.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>

#include "daemon/config/config_records.h"

// The states in the order of the first acquisition and of the running loop.
enum eTimeState {
  TIME_WAIT_CONFIG = 0,    // waits for the configuration, loads the settings
  TIME_RTC_CHECK = 1,      // RTC readable and after 2000?
  TIME_FIRST = 2,          // first time from hand, partner, receiver or NTP
  TIME_FROM_RTC = 3,       // system time from the RTC and the saved difference
  TIME_WAIT_VALID = 5,     // until the system time is after 2001
  TIME_WAIT_SLEW = 6,      // while P_Clock slews
  TIME_SECOND = 7,         // second boundary: the main loop
  TIME_SELECT = 8,         // chooses the source of this second
  TIME_AFTER_STEP = 9,     // after a step by hand or the first time
  TIME_RECEIVER = 10,      // receiver sample
  TIME_SUPERVISE = 11,     // source supervision and NTP backup
  TIME_NTP = 12,           // NTP sample
  TIME_HANDOVER = 13,      // sample to P_Clock
  TIME_PARTNER = 14,       // partner sample (slave with a master)
  TIME_SLAVE_CHECK = 15,   // slave offset check
  TIME_TIME_OK = 16,       // time counts as set
  TIME_NTP_ALARM = 17,     // NTP daemon without system peer
  TIME_SYNCH = 18,         // synchronisation and synch LED
  TIME_NTP_WATCH = 19,     // NTP daemon supervision
  TIME_NTP_START = 20,     // (re)start of the NTP daemon
  TIME_RTC_TRIM = 21,      // RTC trim
};

// Counter start values.
constexpr int TIME_START_COUNT = 1200;        // passes of the first acquisition
constexpr int TIME_NTP_ALARM_COUNT = 300;     // s without NTP system peer
constexpr int TIME_SYNCH_COUNT = 300;         // s after the start or a step
constexpr int TIME_SYNCH_HOLD = 60;           // s a lost synchronisation is held
constexpr int TIME_NTP_QUERY_COUNT = 30;      // s between two NTP queries
constexpr int TIME_RTC_DIFF_FIRST = 180;      // s to the first RTC difference
constexpr int TIME_RTC_DIFF_COUNT = 7200;     // s between two RTC differences

// A sample being built in this pass (the mailbox is written only in the
// hand-over).
struct tstTimeWork {
  int32_t lOffsetS = 0;
  int32_t lOffsetNs = 0;
  uint8_t byStratum = 0;
  uint8_t bySource = 0;
  uint8_t byType = 0;      // sample type d; 0 = no sample
  bool bPhase = false;     // a phase was measured in this second
  int64_t llPhaseNs = 0;   // the phase in ns
  bool bPosted = false;    // posted to the mailbox in this second
};

struct tstTimeState {
  int nState = TIME_WAIT_CONFIG;

  // Settings, loaded in state 0 and after a change.
  tstTimeConfig stTime{};
  tstNTPConfig stNTP{};
  uint32_t lOffsetSlave = 1000000;  // µs, from the redundancy settings

  // First acquisition.
  uint8_t byLinkPasses = 0;  // passes with an Ethernet link, wrapping
  int nStartCounter = TIME_START_COUNT;
  int nNextNTPServer = 0;    // next server tried for a first NTP time (0..3)

  // Counters of the running loop, counted down in state 7.
  int nSourceTimeout = 0;
  int nNTPAlarmCounter = TIME_NTP_ALARM_COUNT;
  int nSynchCounter = TIME_SYNCH_COUNT;
  int nNTPQueryCounter = TIME_NTP_QUERY_COUNT;
  int nRTCDiffCounter = TIME_RTC_DIFF_FIRST;

  // RTC difference and trim.
  timeval stRTCDiff{0, 0};   // last difference stored
  int64_t llDriftSum = 0;    // µs the RTC drifted since the last trim
  bool bTrimStarted = false;
  int64_t llTrimStart = 0;   // s, start of the trim interval

  // The sample of this second and the source supervision.
  tstTimeWork stWork;
  bool bFpgaPhaseUsed = false;  // the last second-1 evaluation used the FPGA phase
  uint8_t byLastSource = 0;     // source code of the last sample
  int64_t llLastSampleTime = 0; // s, time of the last sample
  int64_t llSecond = 0;         // s, system time of the current pass (state 7)
  uint8_t byReceiverLeap = 0;   // leap announcement of the last receiver record

  // Slave offset check.
  int nSlaveFailCount = 0;
  int64_t llLastGoodSlave = 0;  // s

  // Leap second.
  bool bLeapWarning = false;
  uint8_t byLeapDetected = 0;   // direction found in mode 2: 1, 255; 0 none
  uint32_t lLeapDone = 0;       // leap date whose step has been made

  // NTP status kept for the loop, from the last status query (state 19).
  uint8_t byNTPSysPeerStratum = 16;  // of the system peer
  uint8_t byNTPPeerStratum = 16;     // of the other peers (backup decision)
  bool bSlavePeer = false;           // a peer for slave use was found
  int32_t lSlavePeerOffsetUs = 0;
  uint8_t bySlavePeerStratum = 16;
  int64_t llNTPQueryTime = 0;        // s, time of the last status query

  // The NTP daemon.
  bool bNTPStarted = false;  // the NTP daemon has been started
  int32_t lNTPPid = 0;       // its process id, 0 = not known
  uint32_t lNTPRoles = 0;    // redundancy role bits at the last check
  bool bNTPSerialLink = false;  // serial redundancy link at the last check
};
