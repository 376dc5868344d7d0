// Loading the configuration file: defaults, corrections and the file format.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "daemon/config/configuration.h"
#include "daemon/config/tests/config_fixture.h"
#include "daemon/core/feature_set.h"

namespace cfgtest {
namespace {

using LoadTest = ConfigTest;

// Section names and keys are matched without regard to case, and the blanks inside "[ general ]"
// are ignored. The value is everything after the first '='. AlarmInput is written under [Alarm]
// but is read back through the general record. The two [REDUNDANT]/[redundant] sections feed the
// same state record.
TEST_F(LoadTest, SectionsAndKeysIgnoreCaseAndValuesKeepEverythingAfterTheFirstEqualSign) {
  LoadConfig(
      "[ general ]\n"
      "LANGUAGE=1\n"
      "internalseason = 30\n"
      "PassWord==geheim=\n"
      "[REDUNDANT]\n"
      "Mode=1\n"
      "[Alarm]\n"
      "AlarmInput=2\n"
      "[redundant]\n"
      "Port=4000\n"
      "StratumLimit=3\n");
  tstGenConfig gen;
  GetGenParam(&gen);
  EXPECT_EQ(gen.byLanguage, 1);
  // A number may be preceded by a blank. Text values keep that blank, as the password case further
  // down shows.
  EXPECT_EQ(gen.byInternalSeason, 30) << "a leading blank before a number is read";
  // "PassWord==geheim=" is split only at its first '=', so the stored value keeps both the leading
  // and the trailing '='.
  EXPECT_STREQ(gen.szPassword, "=geheim=");
  EXPECT_EQ(gen.byAlarmInput, 2);
  tstStateConfig red;
  GetStateParam(&red);
  // Mode is read from the first section, while Port and StratumLimit come from the second one of
  // the same name.
  EXPECT_EQ(red.byMode, 1) << "sections of the same name merge";
  EXPECT_EQ(red.lPort, 4000u);
  EXPECT_EQ(red.byStratumLimit, 3);
}

// The test writes no configuration file before this, so opening returns -1 and no ini object is
// available.
TEST_F(LoadTest, MissingFileCannotBeOpened) {
  EXPECT_EQ(OpenConfigFile(), -1);
  EXPECT_EQ(ConfigIni(), nullptr);
}

// The file path follows lProdORBFeatureSet. With the fixture's feature set it names the orb file,
// and adding PROD_FEATURE_LYR switches it to the lyr file, which OpenConfigFile then reads.
TEST_F(LoadTest, VariantSelectsTheFile) {
  EXPECT_STREQ(ConfigFileName(), "/etc/orb7710.conf");
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_LYR;
  EXPECT_STREQ(ConfigFileName(), "/etc/lyr7710.conf");
  WriteFile("/etc/lyr7710.conf", "[GENERAL]\nLanguage=1\n");
  ASSERT_EQ(OpenConfigFile(), 0);
  // The lookup uses lower-case names against "[GENERAL]" and "Language" in the file, which shows
  // again that matching ignores case.
  EXPECT_STREQ(ReadConfigFile("general", "language"), "1");
}

// One corrected reading: the file text and the check of the loaded value.
struct Correction {
  // Label passed to SCOPED_TRACE, so a failing row names itself.
  const char* name;
  const char* file;
  // Called only after the row's file is loaded. It returns the checked field widened to int64_t,
  // so unsigned, signed and 16-bit fields can share one table.
  std::function<int64_t()> read;
  int64_t expected;
};

// Fills a line record for the given line number (1 or 2 in these tests) and returns one 16-bit
// field through a member pointer.
int64_t LineValue(int line, uint16_t tstLineConfig::*member) {
  tstLineConfig c;
  GetLineConfig(&c, line);
  return c.*member;
}

// Builds a reader for any getter/record pair. The getter runs only when the returned function is
// called, not when the table is built, so each row sees the file loaded just before it.
template <typename Rec, typename Field>
std::function<int64_t()> Loaded(void (*get)(Rec*), Field Rec::*member) {
  return [get, member] {
    Rec rec;
    get(&rec);
    return static_cast<int64_t>(rec.*member);
  };
}

// The rows show the corrections made at load. The pulse and pause are cut down to whole 10 ms
// steps (305 becomes 300, 299 becomes 290). Link 4 becomes 128. A seconds offset above 60 becomes
// 0, and so does one without its ns key. Strata are capped at 16. A value of -1 gives the port,
// poll or time-out default. Trap version 255 becomes 2. The text "abc" reads as 0.
// Switch_fol2=65535 reads back as -1 in a signed field.
TEST_F(LoadTest, CorrectionsOfSingleValues) {
  // Time-zone mode 2 is kept only when the TZSrv_MC_IP key is present, even when it is empty.
  // Without the key the mode reads 0.
  const Correction cases[] = {
      {"pulse cut to 10 ms", "[IMP_LINE_1]\nIMP_Pulse=305\nIMP_Pause=299\n[LINE_1]\nLine_Type=1\n",
       [] { return LineValue(1, &tstLineConfig::wIMPPulse); }, 300},
      {"pause cut to 10 ms", "[IMP_LINE_2]\nIMP_Pause=299\n", [] { return LineValue(2, &tstLineConfig::wIMPPause); },
       290},
      {"link 4 is autonegotiation", "[NETWORK0]\nLink=4\n",
       [] { tstNWConfig c; GetNWConfig(&c); return int64_t{c.astIF[0].byLink}; }, 128},
      {"forced link kept", "[NETWORK1]\nLink=3\n",
       [] { tstNWConfig c; GetNWConfig(&c); return int64_t{c.astIF[1].byLink}; }, 3},
      {"source offset above a minute", "[TIMESOURCE]\nSourceOffset_s=61\nSourceOffset_ns=5\n",
       Loaded(GetTimeParam, &tstTimeConfig::lSourceOffset_s), 0},
      {"negative source offset", "[TIMESOURCE]\nSourceOffset_s=-60\nSourceOffset_ns=-7\n",
       Loaded(GetTimeParam, &tstTimeConfig::lSourceOffset_s), -60},
      {"source offset ns", "[TIMESOURCE]\nSourceOffset_s=-60\nSourceOffset_ns=-7\n",
       Loaded(GetTimeParam, &tstTimeConfig::lSourceOffset_ns), -7},
      {"source offset without ns", "[TIMESOURCE]\nSourceOffset_s=5\n",
       Loaded(GetTimeParam, &tstTimeConfig::lSourceOffset_s), 0},
      {"fixed stratum at most 16", "[TIMESOURCE]\nFixstratum=20\n", Loaded(GetTimeParam, &tstTimeConfig::byFixStratum),
       16},
      {"maximum stratum at most 16", "[TIMESOURCE]\nMaxStratum=17\n",
       Loaded(GetTimeParam, &tstTimeConfig::byMaxStratum), 16},
      {"redundancy port -1", "[REDUNDANT]\nPort=-1\n", Loaded(GetStateParam, &tstStateConfig::lPort), 14338},
      {"time-zone port -1", "[TZ_SRV]\nTZSrv_MC_Port=-1\n", Loaded(GetTZSrvConfig, &tstTZSrvConfig::lMcastPort),
       65534},
      {"time-zone poll -1", "[TZ_SRV]\nTZSrv_Poll=-1\n", Loaded(GetTZSrvConfig, &tstTZSrvConfig::byPoll), 6},
      {"time-zone mode without group", "[TZ_SRV]\nTZSrv_Mode=2\n", Loaded(GetTZSrvConfig, &tstTZSrvConfig::byMode),
       0},
      {"time-zone mode with group", "[TZ_SRV]\nTZSrv_Mode=2\nTZSrv_MC_IP=\n",
       Loaded(GetTZSrvConfig, &tstTZSrvConfig::byMode), 2},
      {"mail port -1", "[MAIL]\nMailserverport=-1\n", Loaded(GetMAILConfig, &tstMailConfig::lPort), 25},
      {"trap port -1", "[TRAP]\nTrapPort2=-1\n", Loaded(GetSNMPConfig, &tstSNMPConfig::lTrapPort2), 162},
      {"trap version 255", "[TRAP]\nTrapVer1=255\n", Loaded(GetSNMPConfig, &tstSNMPConfig::byTrapVer1), 2},
      {"trap version 1", "[TRAP]\nTrapVer1=1\n", Loaded(GetSNMPConfig, &tstSNMPConfig::byTrapVer1), 1},
      {"alive time-out -1", "[TRAP]\nTrapAliveTO=-1\n", Loaded(GetSNMPConfig, &tstSNMPConfig::lTrapAliveTO), 0},
      {"negative pulse position", "[DCF1_OUT]\nDCF_OutCorrection=-250\n",
       Loaded(GetDCF1_OUTConfig, &tstDCF1OutConfig::lCorrection), -250},
      {"malformed number", "[DCF1_OUT]\nDCF_OutPulseTime=abc\n", Loaded(GetDCF1_OUTConfig, &tstDCF1OutConfig::lPulseTime),
       0},
      {"negative minutes of the night mode", "[SWITCH]\nSwitch_fol2=65535\n",
       Loaded(GetSwitchConfig, &tstSwitchConfig::nFol2), -1},
  };
  for (const Correction& c : cases) {
    SCOPED_TRACE(c.name);
    LoadConfig(c.file);
    // The read happens after the load of this row's file, so the expected value is for that file
    // alone.
    EXPECT_EQ(c.read(), c.expected);
  }
}

// Server 2 asks for Minpoll 10 above Maxpoll 6, so its minimum is lowered to 6. Server 3 (4..8)
// keeps its values. astServer is 0-based: [1] is TIMESOURCE2.
TEST_F(LoadTest, MinimumPollAboveTheMaximumIsLowered) {
  LoadConfig(
      "[TIMESOURCE2]\nServer=ntp.example.org\nMinpoll=10\nMaxpoll=6\n"
      "[TIMESOURCE3]\nMinpoll=4\nMaxpoll=8\n");
  tstNTPConfig ntp;
  GetNTPParam(&ntp);
  EXPECT_STREQ(ntp.astServer[1].szAddress, "ntp.example.org");
  EXPECT_EQ(ntp.astServer[1].byMinPoll, 6);
  EXPECT_EQ(ntp.astServer[1].byMaxPoll, 6);
  EXPECT_EQ(ntp.astServer[2].byMinPoll, 4);
  tstServerEntry entry;
  // GetNTPServerEntry counts from 1, so entry 2 is astServer[1] and shows the lowered minimum 6.
  GetNTPServerEntry(&entry, 2);
  EXPECT_EQ(entry.byMinPoll, 6);
  // Entries outside 1..4 and 1..2 are left alone.
  std::memset(&entry, 0x5a, sizeof entry);
  GetNTPServerEntry(&entry, 5);
  GetNTPServerEntry(&entry, 0);
  EXPECT_EQ(entry.byMinPoll, 0x5a);
  tstBcastEntry bcast;
  std::memset(&bcast, 0x5a, sizeof bcast);
  GetNTPBcastEntry(&bcast, 3);
  EXPECT_EQ(bcast.byTTL, 0x5a);
  // Entry 2 is in range and gets the default TTL of 1, which overwrites the pattern.
  GetNTPBcastEntry(&bcast, 2);
  EXPECT_EQ(bcast.byTTL, 1);
}

// The slave-clock broadcast entry takes its data from [TZ_SRV]. Mode 1 copies the address, poll
// and TTL. Mode 2 copies the address but keeps poll 6 and TTL 1. Mode 4 and an empty file leave
// the address empty with poll 0 and TTL 1. The key is 0 in every case.
TEST_F(LoadTest, SlaveClockEntryFollowsTheTimeZoneServer) {
  struct Case {
    const char* file;
    const char* address;
    uint8_t poll, ttl;
  };
  const Case cases[] = {
      {"[TZ_SRV]\nTZSrv_Mode=1\nTZSrv_MC_IP=239.1.2.3\nTZSrv_Poll=7\nTZSrv_TTL=4\n", "239.1.2.3", 7, 4},
      {"[TZ_SRV]\nTZSrv_Mode=2\nTZSrv_MC_IP=ff05::101\n", "ff05::101", 6, 1},
      {"[TZ_SRV]\nTZSrv_Mode=4\nTZSrv_MC_IP=239.1.2.3\nTZSrv_Poll=7\nTZSrv_TTL=4\n", "", 0, 1},
      {"", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadConfig(c.file);
    tstNTPConfig ntp;
    GetNTPParam(&ntp);
    const tstBcastEntry& slave = ntp.astBcast[NTP_SLAVE_CLOCK_ENTRY];
    EXPECT_STREQ(slave.szAddress, c.address);
    EXPECT_EQ(slave.byPoll, c.poll);
    EXPECT_EQ(slave.byTTL, c.ttl);
    EXPECT_EQ(slave.wKey, 0);
  }
}

TEST_F(LoadTest, EmptyPasswordReadsAsTheDefault) {
  // An empty value, a missing key and a missing section all give the same default password.
  for (const char* file : {"[GENERAL]\nPassword=\n", "", "[GENERAL]\n"}) {
    LoadConfig(file);
    tstGenConfig gen;
    GetGenParam(&gen);
    EXPECT_STREQ(gen.szPassword, "karutime") << file;
  }
  LoadConfig("[GENERAL]\nPassword= x\n");
  tstGenConfig gen;
  GetGenParam(&gen);
  // Unlike numbers, texts keep a leading blank.
  EXPECT_STREQ(gen.szPassword, " x") << "texts are verbatim";
}

// Masks are 8 hex bytes. Relaymask has only 3 bytes, and TrapMask and SnmpMask are absent, so all
// three fall back to all 0xff. LockState has 2 bytes and falls back to all zeros. Complete masks
// are read as written, so "80" becomes 0x80.
TEST_F(LoadTest, MasksFallBackWhenMissingOrMalformed) {
  LoadConfig(
      "[ALARM]\nRelaymask=1 2 3\n"
      "[MAIL]\nMailmask=0 0 0 0 0 0 0 1\n"
      "[SWITCH]\nLockState=ff 1\nInitChannelState=1 0 0 0 0 0 0 80\n");
  const uint8_t all[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const uint8_t none[8] = {};
  tstGenConfig gen;
  GetGenParam(&gen);
  EXPECT_EQ(std::memcmp(gen.abyRelayMask, all, 8), 0);
  tstMailConfig mail;
  GetMAILConfig(&mail);
  EXPECT_EQ(mail.abyMask[7], 1);
  EXPECT_EQ(mail.abyMask[0], 0);
  tstSNMPConfig snmp;
  GetSNMPConfig(&snmp);
  EXPECT_EQ(std::memcmp(snmp.abyTrapMask, all, 8), 0);
  EXPECT_EQ(std::memcmp(snmp.abySnmpMask, all, 8), 0);
  tstSwitchConfig sw;
  GetSwitchConfig(&sw);
  EXPECT_EQ(std::memcmp(sw.abyLockState, none, 8), 0);
  EXPECT_EQ(sw.abyInitChannelState[0], 1);
  EXPECT_EQ(sw.abyInitChannelState[7], 0x80);

  // The direct readers apply the same fallbacks: all ones for an alarm mask, zeros for a malformed
  // or missing channel state.
  uint8_t bytes[8];
  ReadAlarmMask(bytes, "ALARM", "Relaymask");
  EXPECT_EQ(std::memcmp(bytes, all, 8), 0);
  ReadChannelState(bytes, "SWITCH", "LockState");
  EXPECT_EQ(std::memcmp(bytes, none, 8), 0);
  ReadChannelState(bytes, "SWITCH", "Missing");
  EXPECT_EQ(std::memcmp(bytes, none, 8), 0);
}

TEST_F(LoadTest, OldSingleLineSectionsServeLineOneUntilLineOneHasAType) {
  const std::string old =
      "[LINE]\nLine_Type=1\nLine_Mode=3\n"
      "[KARULINE]\nKRL_TZ_Entry02=7\n"
      "[IMP_LINE]\nIMP_Pulse=500\n";
  struct Case {
    std::string file;
    int line;
    uint8_t type, mode, tz2;
    uint16_t pulse;
  };
  const Case cases[] = {
      {old, 1, 1, 3, 7, 500},
      {old + "[LINE_1]\nLine_Mode=2\n", 1, 1, 3, 7, 500},
      {old + "[LINE_1]\nLine_Type=2\n", 1, 2, 0, 255, 300},
      {old, 2, 0, 0, 255, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadConfig(c.file);
    tstLineConfig line;
    GetLineConfig(&line, c.line);
    EXPECT_EQ(line.byLineType, c.type);
    EXPECT_EQ(line.byLineMode, c.mode);
    // Index 1 holds KRL_TZ_Entry02, so entry numbers in keys count from 1.
    EXPECT_EQ(line.abyKRLTZTable[1], c.tz2);
    EXPECT_EQ(line.wIMPPulse, c.pulse);
  }
}

// Each text keeps only its leading characters: 11 for the host name, 15 for the password, 12 for
// the telegram file name and 39 for the location.
TEST_F(LoadTest, TextsLongerThanTheirFieldAreCut) {
  LoadConfig(
      "[NETWORK]\nHostname=timeserver-berlin\n"
      "[GENERAL]\nPassword=0123456789abcdefXYZ\n"
      "[SERIAL1_LINE]\nTeleFile=TELEGRAM0001.TEL\n"
      "[SNMP]\nLocation=" + std::string(50, 'L') + "\n");
  tstNWConfig nw;
  GetNWConfig(&nw);
  EXPECT_STREQ(nw.szHostname, "timeserver-");
  tstGenConfig gen;
  GetGenParam(&gen);
  EXPECT_STREQ(gen.szPassword, "0123456789abcde");
  tstSerialLineConfig serial;
  GetSerial1Config(&serial);
  EXPECT_STREQ(serial.szTeleFile, "TELEGRAM0001");
  tstSNMPConfig snmp;
  GetSNMPConfig(&snmp);
  EXPECT_EQ(std::string(snmp.szLocation), std::string(39, 'L'));
}

// With no From_addr key the sender is the host name plus "@karutime.local", or "orb" when there is
// no host name. An explicit key wins. An empty From_addr stays empty, unlike the password, whose
// empty value reads as its default.
TEST_F(LoadTest, MailSenderDefaultsToTheHostName) {
  struct Case {
    const char* file;
    const char* from;
  };
  const Case cases[] = {
      {"", "orb@karutime.local"},
      {"[NETWORK]\nHostname=clock7\n", "clock7@karutime.local"},
      {"[NETWORK]\nHostname=clock7\n[MAIL]\nFrom_addr=alarm@example.org\n", "alarm@example.org"},
      {"[MAIL]\nFrom_addr=\n", ""},
  };
  for (const Case& c : cases) {
    LoadConfig(c.file);
    tstMailConfig mail;
    GetMAILConfig(&mail);
    EXPECT_STREQ(mail.szFrom, c.from) << c.file;
    EXPECT_STREQ(mail.szReply, "") << c.file;
  }
}

}  // namespace
}  // namespace cfgtest
