// TIMESOURCE1..4 (NTP servers), BROADCAST1..2, NTP_AUTH, and the
// slave-clock entry taken from the time-zone server settings.
#include <cstddef>
#include <cstring>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// The slots named are server 1's; each server block moves them by its own shift.
#define CFG_REC tstServerEntry
constexpr tstCfgKey kServerKeys[] = {
    CFG_TEXT(0, "Server", szAddress, OFS_NTP_SERVER1, ""),
    CFG_U8(0, "Minpoll", byMinPoll, OFS_NTP_SERVER_MINPOLL1, "0"),
    CFG_U8(0, "Maxpoll", byMaxPoll, OFS_NTP_SERVER_MAXPOLL1, "0"),
    CFG_U8(0, "Mode", byMode, OFS_NTP_SERVER_MODE1, "0"),
    CFG_U8(0, "Prefer", byPrefer, OFS_NTP_SERVER_PREFER1, "0"),
    CFG_U16(0, "Key", wKey, OFS_NTP_SERVER_KEY1, "0"),
};
#undef CFG_REC

// The slots named are broadcast 1's; broadcast 2 moves them by kBcastStep.
#define CFG_REC tstBcastEntry
constexpr tstCfgKey kBcastKeys[] = {
    CFG_TEXT(0, "Server", szAddress, OFS_NTP_BCASTIP1, ""),
    CFG_U8(0, "Poll", byPoll, OFS_NTP_BCASTPOLL1, "0"),
    CFG_U8(0, "TTL", byTTL, OFS_NTP_BCASTTTL1, "1"),
    CFG_U16(0, "Key", wKey, OFS_NTP_BCAST_KEY1, "0"),
};
#undef CFG_REC

// Authentication fields lie directly in tstNTPConfig, so their block has no record offset.
#define CFG_REC tstNTPConfig
constexpr tstCfgKey kAuthKeys[] = {
    CFG_TEXT(0, "TrustedKeys", szTrustedKeys, OFS_NTP_KEY_TRUSTED, ""),
    CFG_U16(0, "RequestKey", wRequestKey, OFS_NTP_KEY_REQUEST, "0"),
    CFG_U16(0, "ControlKey", wControlKey, OFS_NTP_KEY_CONTROL, "0"),
    CFG_TEXT(0, "AutoKeyPW", szAutoKeyPW, OFS_NTP_AUTOKEY_PW, ""),
    CFG_U8(0, "AccessControl", byAccessControl, OFS_NTP_ACCESS_CTL, "0"),
};
#undef CFG_REC

// Each further server and broadcast entry follows the first at a fixed distance.
constexpr int32_t kServerStep = OFS_NTP_SERVER2 - OFS_NTP_SERVER1;
// The asserts check that the last key of server 4 and of broadcast 2 lie whole steps from the
// first entry, so one stride moves every key: server 3's slots are server 1's plus 2 *
// kServerStep.
constexpr int32_t kBcastStep = OFS_NTP_BCASTIP2 - OFS_NTP_BCASTIP1;
static_assert(OFS_NTP_SERVER_KEY4 - OFS_NTP_SERVER_KEY1 == 3 * kServerStep, "server slots");
static_assert(OFS_NTP_BCAST_KEY2 - OFS_NTP_BCAST_KEY1 == kBcastStep, "broadcast slots");

// SERVER_BLOCK(3) reads section "TIMESOURCE3", shifts slots by 2 * kServerStep and fills
// astServer[2].
#define SERVER_BLOCK(n)                                                                       \
  {kServerKeys, CfgCount(kServerKeys), {"TIMESOURCE" #n}, (n - 1) * kServerStep,            \
   static_cast<uint32_t>(offsetof(tstNTPConfig, astServer[n - 1]))}
#define BCAST_BLOCK(n)                                                                        \
  {kBcastKeys, CfgCount(kBcastKeys), {"BROADCAST" #n}, (n - 1) * kBcastStep,                 \
   static_cast<uint32_t>(offsetof(tstNTPConfig, astBcast[n - 1]))}

// The broadcast blocks follow the server blocks in kNTPBlocks; the getters index the table by this
// order.
constexpr size_t kFirstBcastBlock = NTP_SERVER_COUNT;
constexpr tstCfgBlock kNTPBlocks[] = {
    SERVER_BLOCK(1), SERVER_BLOCK(2), SERVER_BLOCK(3), SERVER_BLOCK(4),
    BCAST_BLOCK(1),  BCAST_BLOCK(2),  {kAuthKeys, CfgCount(kAuthKeys), {"NTP_AUTH"}, 0, 0},
};

// A block for one entry record of its own.
template <typename Entry>
void LoadEntry(const tstCfgBlock& shared, Entry* entry) {
  // A copy with no record offset, so the keys fill the separate entry from its start instead of at
  // the entry's place inside tstNTPConfig.
  tstCfgBlock block = shared;
  block.lRecordDelta = 0;
  std::memset(entry, 0, sizeof *entry);
  CConfigReadLock lock;
  LoadCfgBlock(ConfigIni(), block, entry);
}

// A minimum poll above the maximum is lowered to it.
void CorrectPoll(tstServerEntry* entry) {
  // Minpoll 6 with Maxpoll 4 becomes 4 and 4; equal or ordered values stay.
  if (entry->byMaxPoll < entry->byMinPoll) entry->byMinPoll = entry->byMaxPoll;
}

}  // namespace

const tstCfgGroupSchema stCfgNTP = {"NTP", {&CFG_GROUP_NTP, nullptr, nullptr}, kNTPBlocks,
                                    CfgCount(kNTPBlocks), FillNTPConfigData, SaveNTPConfig};

void GetNTPServerEntry(tstServerEntry* entry, int server) {
  // Numbers outside 1..NTP_SERVER_COUNT leave the entry untouched.
  if (server < 1 || server > NTP_SERVER_COUNT) return;
  LoadEntry(kNTPBlocks[server - 1], entry);
  CorrectPoll(entry);
}

// The broadcast index is counted from the first broadcast block.
void GetNTPBcastEntry(tstBcastEntry* entry, int bcast) {
  if (bcast < 1 || bcast > NTP_BCAST_COUNT) return;
  LoadEntry(kNTPBlocks[kFirstBcastBlock + bcast - 1], entry);
}

// The slave-clock broadcast mirrors the time-zone server: in modes 1 and 2 its multicast address,
// poll and TTL; in any other mode an empty address with TTL 1.
void GetNTPSlaveClockEntry(tstBcastEntry* entry) {
  tstTZSrvConfig tz;
  GetTZSrvConfig(&tz);
  std::memset(entry, 0, sizeof *entry);
  if (tz.byMode == 1 || tz.byMode == 2) {
    CopyTextField(entry->szAddress, sizeof entry->szAddress, tz.szMcastIP);
    entry->byPoll = tz.byPoll;
    entry->byTTL = tz.byTTL;
  } else {
    entry->byTTL = 1;
  }
}

void GetNTPParam(tstNTPConfig* config) {
  CConfigReadLock lock;
  LoadCfgGroup(stCfgNTP, config, sizeof *config);
  // Each loaded server gets the same poll correction as a single-entry read.
  for (tstServerEntry& server : config->astServer) CorrectPoll(&server);
  // This entry comes from the time-zone server settings, overwriting whatever was loaded for it.
  GetNTPSlaveClockEntry(&config->astBcast[NTP_SLAVE_CLOCK_ENTRY]);
}

void FillNTPConfigData() {
  tstNTPConfig config;
  GetNTPParam(&config);
  PublishCfgGroup(stCfgNTP, &config);
}

// The record is scratch space for SaveCfgGroup.
CfgSave SaveNTPConfig() {
  tstNTPConfig config;
  return SaveCfgGroup(stCfgNTP, &config, sizeof config);
}
