// The settings records that the load operations fill from the configuration
// file, one per group. Texts are NUL-terminated in fixed-width fields: a
// value longer than its field is cut to the field.
#pragma once

#include <cstddef>
#include <cstdint>

// The network records, which the network configuration in src/ shares.
#include "src/orb_util/network_records.h"

constexpr size_t ALARM_MASK_LEN = 8;    // alarm n = bit n % 8 of byte n / 8
constexpr size_t CHANNEL_SET_LEN = 8;   // channel c = bit (c-1) % 8 of byte (c-1) / 8
constexpr size_t CFG_FILE_NAME_LEN = 13;  // file names of 12 characters

// GENERAL and ALARM (28 bytes, laid out as the supervision reads it).
struct tstGenConfig {
  uint8_t byLanguage;
  uint8_t byInternalSeason;         // season of the device's local time
  uint8_t byPower;                  // 0 = no redundant supply test
  uint8_t abyRelayMask[ALARM_MASK_LEN];
  char szPassword[16];              // login password of the device
  uint8_t byAlarmInput;             // 0 off, 1 alarm when active, 2 when inactive
};
static_assert(sizeof(tstGenConfig) == 28, "tstGenConfig is 28 bytes");

// TIMESOURCE and TIME_ADJ.
struct tstTimeConfig {
  uint8_t bySourceType;    // 0 none, 1 DCF77, 2 GPS, 3 NTP, 4 external
  uint8_t bySourceSeason;  // season of the receiver's local time
  uint8_t byFixStratum;    // 0 = computed; at most 16
  uint8_t byMaxStratum;    // at most 16
  uint8_t byLeapMode;      // 0 off, 1 insert, 255 delete, 2 from the source
  uint32_t lMaxOffTimeOK;  // µs
  int32_t lSourceOffset_s;   // -60..60
  int32_t lSourceOffset_ns;
  uint32_t lLeapDate;        // Unix seconds of the next leap second
  uint32_t lTOStratum;
  uint32_t lTOSource;        // minutes
  uint32_t lOffPerStratum;   // ms
  uint32_t lSynchOnlyOfs;
  uint32_t lCatchUp;
  uint8_t byCoreType;        // quartz type
  uint8_t byAdjustMode;
  uint8_t byRTCMode;
};

// TIMESOURCE1..4: one NTP server.
struct tstServerEntry {
  char szAddress[CFG_ADDRESS_LEN];  // empty = not defined
  uint8_t byMinPoll;
  uint8_t byMaxPoll;
  uint8_t byMode;    // 0 server, 1 peer
  uint8_t byPrefer;  // 1 = prefer
  uint16_t wKey;     // 0 none, 0xFFFF autokey, otherwise the key number
};

// BROADCAST1..2 and the slave-clock entry.
struct tstBcastEntry {
  char szAddress[CFG_ADDRESS_LEN];
  uint8_t byPoll;
  uint8_t byTTL;
  uint16_t wKey;
};

constexpr int NTP_SERVER_COUNT = 4;
constexpr int NTP_BCAST_COUNT = 2;
constexpr int NTP_SLAVE_CLOCK_ENTRY = 2;  // astBcast index of the slave-clock entry

// TIMESOURCE1..4, BROADCAST1..2, NTP_AUTH and the slave-clock entry of TZ_SRV.
struct tstNTPConfig {
  tstServerEntry astServer[NTP_SERVER_COUNT];
  tstBcastEntry astBcast[NTP_BCAST_COUNT + 1];
  char szTrustedKeys[50];
  uint16_t wRequestKey;
  uint16_t wControlKey;
  char szAutoKeyPW[16];
  uint8_t byAccessControl;
};

// REDUNDANT.
struct tstStateConfig {
  uint8_t byMode;          // 0 off, 1 serial and LAN links, 2 serial link only
  uint8_t byStratumLimit;
  uint32_t lOffsetSlave;   // µs
  char szIPAddrORB2[CFG_ADDRESS_LEN];  // partner device
  uint32_t lPort;
};

// DCF_OUT.
struct tstDCFOutConfig {
  uint8_t byMode;
  uint8_t bySeason;
};

// DCF1_OUT (time channel 1).
struct tstDCF1OutConfig {
  uint8_t byMode;       // 0 off, 1 DCF77, 2 pulse, 3 frequency
  uint8_t bySeason;
  uint8_t byPulseType;
  uint32_t lPulseTime;    // ms
  uint32_t lPulsePeriod;  // s
  int32_t lCorrection;    // ms, negative = before the second
  uint32_t lFrequency;    // Hz
};

// SINEC.
struct tstSinecConfig {
  uint8_t byMode;
  uint8_t bySeason;
  uint8_t byInterface;  // bit 0 eth0, bit 1 eth1
};

constexpr int TZSRV_ENTRY_COUNT = 15;

// TZ_SRV.
struct tstTZSrvConfig {
  uint8_t byMode;
  char szMcastIP[CFG_ADDRESS_LEN];
  uint32_t lMcastPort;
  uint8_t byPoll;
  uint8_t byTTL;
  uint32_t lTOTable;  // s
  uint8_t byTOEntry;  // s
  uint8_t abyEntry[TZSRV_ENTRY_COUNT];  // season per slot, 255 = unused
};

// SWITCH.
struct tstSwitchConfig {
  uint8_t bySeason;
  char szProgFile[CFG_FILE_NAME_LEN];
  uint8_t abyLockState[CHANNEL_SET_LEN];
  uint8_t abyInitChannelState[CHANNEL_SET_LEN];
  uint8_t byFuncChan;
  uint8_t byFuncComb;
  float fLon;
  float fLat;
  int16_t nLead1;
  int16_t nFol1;
  int16_t nLead2;
  int16_t nFol2;  // -1 selects the night mode
  uint8_t byAlarmIn1;
  uint8_t byComb1;
};

// SERIAL1_LINE, SERIAL2_LINE.
struct tstSerialLineConfig {
  uint8_t byMode;
  uint8_t bySeason;
  uint8_t byComMode;
  uint8_t byUARTMode;
  char szTeleFile[CFG_FILE_NAME_LEN];
};

constexpr int KRL_TZ_ENTRY_COUNT = 20;

// LINE_n, KARULINE_n, IMP_LINE_n.
struct tstLineConfig {
  uint8_t byLineType;
  uint8_t byLineMode;
  uint8_t byLineSeason;
  uint16_t wAlarmCurrent;  // mA
  uint8_t byKRLClockFunction;
  uint8_t byKRLClockSecFunction;
  uint8_t byKRLSwitch;
  uint8_t byKRLWorldTime;
  uint8_t abyKRLTZTable[KRL_TZ_ENTRY_COUNT];  // 255 = unused
  uint8_t byIMPClockFunction;
  uint32_t lIMPLineTime;  // Unix seconds, 0 = none
  uint16_t wIMPPulse;     // ms, multiple of 10
  uint16_t wIMPPause;     // ms, multiple of 10
  uint8_t byIMPCatchUp;
};

// MAIL, with the device's host name.
struct tstMailConfig {
  uint8_t byMode;
  uint8_t abyMask[ALARM_MASK_LEN];
  char szServer[CFG_ADDRESS_LEN];
  uint32_t lPort;
  char szDest1[CFG_ADDRESS_LEN];
  char szDest2[CFG_ADDRESS_LEN];
  char szReply[CFG_ADDRESS_LEN];
  char szFrom[CFG_ADDRESS_LEN];
  uint8_t byAuthMode;
  char szUser[CFG_ADDRESS_LEN];
  char szPassword[CFG_ADDRESS_LEN];
  char szHostname[12];  // NETWORK / Hostname
};

constexpr size_t SNMP_TEXT_LEN = 40;
constexpr int SNMP_VIEW_COUNT = 3;

// TRAP and SNMP.
struct tstSNMPConfig {
  uint8_t byTrapMode;
  uint8_t abyTrapMask[ALARM_MASK_LEN];
  char szTrapComm[SNMP_TEXT_LEN];
  char szTrapServer1[CFG_ADDRESS_LEN];
  uint32_t lTrapPort1;
  uint8_t byTrapVer1;
  char szTrapServer2[CFG_ADDRESS_LEN];
  uint32_t lTrapPort2;
  uint8_t byTrapVer2;
  uint32_t lTrapAliveTO;
  uint8_t bySnmpMode;
  uint8_t abySnmpMask[ALARM_MASK_LEN];
  char szLocation[SNMP_TEXT_LEN];
  char szContact[SNMP_TEXT_LEN];
  char szROComm[SNMP_TEXT_LEN];
  char szRWComm[SNMP_TEXT_LEN];
  char szUserPW1[SNMP_TEXT_LEN];
  char szUserPW2[SNMP_TEXT_LEN];
  char szUserLevel1[SNMP_TEXT_LEN];
  char szUserLevel2[SNMP_TEXT_LEN];
  char szUserRead1[SNMP_TEXT_LEN];
  char szUserWrite1[SNMP_TEXT_LEN];
  char szUserRead2[SNMP_TEXT_LEN];
  char szUserWrite2[SNMP_TEXT_LEN];
  char aszViewIn1[SNMP_VIEW_COUNT][SNMP_TEXT_LEN];
  char aszViewEx1[SNMP_VIEW_COUNT][SNMP_TEXT_LEN];
  char aszViewIn2[SNMP_VIEW_COUNT][SNMP_TEXT_LEN];
  char aszViewEx2[SNMP_VIEW_COUNT][SNMP_TEXT_LEN];
};
