// What the time thread takes from the NTP daemon's status (the record of
// the status query, stNTPData): the own reference clock among the
// associations, the strata of the system peer and of the other peers, the
// peer a redundancy slave follows, the leap indicator, and the NTP source
// published in the OFS_TINFO_NTP_ slots.
#pragma once

#include <cstdint>

#include "src/ntpq/ntp_data.h"

// The record of the last status query. Only the time thread reads and
// writes it.
extern tstNTPData stNTPData;

// The status query the time thread uses (GetNTPData of the NTP status
// query); a test puts its own in place, nullptr puts the default back.
using NTPDataQuery = int (*)(tstNTPData* data);
void SetNTPDataQuery(NTPDataQuery query);
int QueryNTPData(tstNTPData* data);

// True when the association's source address (network order) is the
// device's own reference clock.
bool IsOwnRefclock(uint32_t srcAdr);

// The stratum of the system peer (entry 0), 16 without one or without a
// valid record.
uint8_t NTPSysPeerStratum(const tstNTPData& data);
// The highest stratum below 16 among the listed associations that are not
// falsetickers and not the own reference clock; 16 if there is none.
uint8_t NTPPeerStratum(const tstNTPData& data);

// The peer a redundancy slave takes its samples from.
struct tstNTPPeer {
  bool bValid = false;
  int32_t lOffsetUs = 0;
  uint8_t byStratum = 16;
};
// The candidate with the smallest absolute offset, else the backup or
// falseticker with the smallest absolute offset; never the own reference
// clock nor an association of stratum 16.
tstNTPPeer ChooseSlavePeer(const tstNTPData& data);

// The leap indicator of the last valid query (0 none, 1 insert, 2 delete);
// 0 when the last query failed.
uint8_t NTPLeapIndicator();

// Publishes the chosen NTP source: with a valid record and a system peer its
// address (the menu text "TIMEINFO_MENU"/"Antenna" for the own reference
// clock) padded with blanks to 64 bytes, its offset, jitter, stratum and
// reach and the system frequency; otherwise the menu text
// "TIMEINFO_MENU"/"NoSource" and zeros.
void FillNTPState(const tstNTPData* data);
