#include "daemon/time/time_ntp.h"

// The NTP daemon's interface comes later: these are its seams.

void SetFirstTimeNTP(const char* server) { static_cast<void>(server); }

int GetNTPSample(tstNTPSample* sample) {
  static_cast<void>(sample);
  return -1;
}

void FillNTPState(const tstNTPData* data) { static_cast<void>(data); }

void InitNTPDriftFile() {}

uint8_t NTPLeapIndicator() { return 0; }
