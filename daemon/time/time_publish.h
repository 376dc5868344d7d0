// What the time thread publishes in the Shared data area: the time
// information slots (OFS_TINFO_) and, for a detected leap second, the leap
// date of the time settings. Every write is skipped while the process has
// no Shared data area.
#pragma once

#include <cstdint>

#include "daemon/time/time_dcf_input.h"

void PublishByte(int32_t offset, uint8_t value);
void PublishLong(int32_t offset, uint32_t value);

// The start values of state 0: last telegram times and satellites 0, own
// stratum, redundancy state 0.
void PublishTimeInfoStart();
// Own stratum and redundancy state (1 master, 2 slave, else 0) of a second.
void PublishStratumAndRedState();
// A receiver record: OFS_TINFO_DCF_LASTTIME and OFS_TINFO_DCF_SAT_NBR.
void PublishReceiverRecord(const tstDCFRecord& record);
// A partner record: OFS_TINFO_LINK_LASTTIME.
void PublishLinkRecord(const tstDCFRecord& record);
// The sample just posted to the mailbox: source code, sample type, offset
// seconds and microseconds (from the values posted: P_Clock may already
// have emptied the mailbox).
void PublishPostedSample(uint8_t source, uint8_t type, int32_t offsetS, int32_t offsetNs);
// No sample in this second: the last source code and sample type 0.
void PublishNoSample(uint8_t lastSource);
// A leap second found in the source: its instant as
// "%02d:%02d:%02d %02d.%02d.%02d" in OFS_TIME_LEAP_SEC_DATE and the time
// settings marked changed, so the configuration thread stores it.
void PublishLeapDate(int64_t instant);
// The leap mode back to off, the time settings marked changed.
void PublishLeapModeOff();
