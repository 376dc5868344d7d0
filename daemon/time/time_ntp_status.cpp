/*
 * Turns the NTP daemon's status record into what the time thread uses: the strata of the system
 * peer and of the other peers, the peer a redundancy slave follows, the leap indicator, and the
 * published NTP source text and values. QueryNTPData fills a tstNTPData through a replaceable
 * function pointer while keeping the time thread's watchdog alive; the other functions only read a
 * record and first require lValid == 1. Entry 0 counts as the system peer only when its selection
 * is NTP_SEL_SYSPEER. The own reference clock, matched by two fixed addresses, is left out of peer
 * strata and of the slave's choice.
 */
#include "daemon/time/time_ntp_status.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "daemon/core/idle_thread.h"
#include "daemon/core/language_table.h"
#include "daemon/core/threads.h"
#include "daemon/time/time_publish.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/ntpq/socket_wait.h"

// Zero-initialised, so lValid starts at 0 and NTPLeapIndicator returns 0 until the first valid
// query.
tstNTPData stNTPData{};

namespace {

// Stratum 16 marks no usable stratum; any reported value outside 0..16 is mapped to it.
constexpr int32_t kStratumNone = 16;
// Width in bytes of the published source text slot.
constexpr int32_t kSourceTextLen = 64;
// Octets in memory order, compared bytewise with the network-order source address.
constexpr uint8_t kOwnClock[4] = {127, 127, 250, 0};
// ntpsec's shared-memory driver, unit 0.
constexpr uint8_t kOwnClockShm[4] = {127, 127, 28, 0};

// Atomic so a store by SetNTPDataQuery and the load in QueryNTPData are no data race; relaxed
// order suffices because only the pointer itself is exchanged.
std::atomic<NTPDataQuery> gQuery{GetNTPData};

bool Listed(const tstNTPAssoc& assoc) { return assoc.lSelection != NTP_SEL_NONE; }

// Clamps a reported stratum, e.g. -1 or 20 become 16 while 3 stays 3.
uint8_t Stratum(int32_t stratum) {
  return static_cast<uint8_t>(stratum < 0 || stratum > kStratumNone ? kStratumNone : stratum);
}

// Among the entries whose selection is one of `a` or `b`, the one with the
// smallest absolute offset; not the own clock nor stratum 16.
const tstNTPAssoc* NearestOf(const tstNTPData& data, int32_t a, int32_t b) {
  const tstNTPAssoc* best = nullptr;
  for (const tstNTPAssoc& assoc : data.astAssoc) {
    if (assoc.lSelection != a && assoc.lSelection != b) continue;
    if (IsOwnRefclock(assoc.ulSrcAdr) || Stratum(assoc.lStratum) >= kStratumNone) continue;
    // Only a strictly smaller absolute offset replaces best, so ties keep the earlier entry, e.g.
    // offsets -300 and 300 choose the first.
    if (best == nullptr || std::llabs(assoc.lOffsetUs) < std::llabs(best->lOffsetUs)) best = &assoc;
  }
  return best;
}

void PublishSource(const char* text) {
  char padded[kSourceTextLen];
  std::memset(padded, ' ', sizeof padded);
  // strnlen caps the copy at 64 bytes, so a longer text is cut and a shorter one keeps the blank
  // padding; the slot gets no NUL.
  std::memcpy(padded, text, strnlen(text, sizeof padded));
  if (poConfigData != nullptr) poConfigData->SetConfigData(OFS_TINFO_NTP_SOURCE, padded, sizeof padded);
}

}  // namespace

void SetNTPDataQuery(NTPDataQuery query) {
  // Falling back to GetNTPData keeps gQuery from ever holding a null pointer.
  gQuery.store(query != nullptr ? query : GetNTPData, std::memory_order_relaxed);
}

// The query waits up to 5 s per fragment, twice, per request: the time
// thread stays alive for the supervision meanwhile (unless a test stalls it).
int QueryNTPData(tstNTPData* data) {
  std::atomic<int>* counter = ThreadStalledForTest("P_Time") ? nullptr : &nP_TimeWD;
  // The guard lives until the query returns; its result is passed through unchanged, and
  // TakeNTPStatus takes only 1 as success.
  ntpq::KeepAliveWhileWaiting alive(counter);
  return gQuery.load(std::memory_order_relaxed)(data);
}

// The configuration names the own reference clock "127.127.250.0" (the
// board's driver). The simulated board's NTP daemon reads the same time
// through ntpsec's shared-memory driver and reports it as "127.127.28.0".
bool IsOwnRefclock(uint32_t srcAdr) {
  uint8_t octets[4];
  std::memcpy(octets, &srcAdr, sizeof octets);
  return std::memcmp(octets, kOwnClock, sizeof octets) == 0 || std::memcmp(octets, kOwnClockShm, sizeof octets) == 0;
}

uint8_t NTPSysPeerStratum(const tstNTPData& data) {
  // Only entry 0 is checked; a system peer elsewhere in the list is not looked for.
  if (data.lValid != 1 || data.astAssoc[0].lSelection != NTP_SEL_SYSPEER) return kStratumNone;
  return Stratum(data.astAssoc[0].lStratum);
}

uint8_t NTPPeerStratum(const tstNTPData& data) {
  uint8_t highest = 0;
  bool found = false;
  if (data.lValid != 1) return kStratumNone;
  for (const tstNTPAssoc& assoc : data.astAssoc) {
    if (!Listed(assoc) || assoc.lSelection == NTP_SEL_FALSETICKER || IsOwnRefclock(assoc.ulSrcAdr)) continue;
    const uint8_t stratum = Stratum(assoc.lStratum);
    if (stratum >= kStratumNone) continue;
    // The result is the highest stratum, not the lowest, e.g. peers at 2, 3 and 16 give 3 because
    // the 16 is skipped.
    if (!found || stratum > highest) highest = stratum;
    found = true;
  }
  return found ? highest : kStratumNone;
}

tstNTPPeer ChooseSlavePeer(const tstNTPData& data) {
  tstNTPPeer peer;
  if (data.lValid != 1) return peer;
  const tstNTPAssoc* chosen = NearestOf(data, NTP_SEL_CANDIDATE, NTP_SEL_CANDIDATE);
  // Backups and falsetickers are only considered when no candidate qualifies, and then together.
  if (chosen == nullptr) chosen = NearestOf(data, NTP_SEL_BACKUP, NTP_SEL_FALSETICKER);
  // With no usable entry the default peer (bValid false, stratum 16) is returned.
  if (chosen == nullptr) return peer;
  peer.bValid = true;
  peer.lOffsetUs = chosen->lOffsetUs;
  peer.byStratum = Stratum(chosen->lStratum);
  return peer;
}

// Reads the global record rather than a parameter, so it reflects the last TakeNTPStatus, which
// sets lValid to 0 after a failed query.
uint8_t NTPLeapIndicator() { return stNTPData.lValid == 1 ? stNTPData.byLeap : 0; }

void FillNTPState(const tstNTPData* data) {
  char text[kSourceTextLen + 1];
  // A null pointer, an invalid record or no system peer in entry 0 all publish the NoSource text
  // and zero values.
  if (data == nullptr || data->lValid != 1 || data->astAssoc[0].lSelection != NTP_SEL_SYSPEER) {
    GetMenuString("TIMEINFO_MENU", "NoSource", text, kSourceTextLen);
    PublishSource(text);
    for (int32_t slot : {OFS_TINFO_NTP_OFFSET, OFS_TINFO_NTP_JITTER, OFS_TINFO_NTP_FREQ}) PublishLong(slot, 0);
    PublishByte(OFS_TINFO_NTP_STRATUM, 0);
    PublishByte(OFS_TINFO_NTP_REACH, 0);
    return;
  }
  const tstNTPAssoc& peer = data->astAssoc[0];
  if (IsOwnRefclock(peer.ulSrcAdr)) {
    GetMenuString("TIMEINFO_MENU", "Antenna", text, kSourceTextLen);
  } else {
    uint8_t o[4];
    std::memcpy(o, &peer.ulSrcAdr, sizeof o);
    std::snprintf(text, sizeof text, "%i.%i.%i.%i", o[0], o[1], o[2], o[3]);
  }
  PublishSource(text);
  // The signed values are cast to uint32_t and PublishLong casts them back to int32_t, so a
  // negative offset keeps its bit pattern.
  PublishLong(OFS_TINFO_NTP_OFFSET, static_cast<uint32_t>(peer.lOffsetUs));
  PublishLong(OFS_TINFO_NTP_JITTER, static_cast<uint32_t>(peer.lJitterUs));
  PublishByte(OFS_TINFO_NTP_STRATUM, Stratum(peer.lStratum));
  PublishLong(OFS_TINFO_NTP_FREQ, static_cast<uint32_t>(data->lFrequency));
  // Only the low byte of lReach is published.
  PublishByte(OFS_TINFO_NTP_REACH, static_cast<uint8_t>(peer.lReach));
}
