// Publishing the configuration into the Shared data area.
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daemon/config/configuration.h"
#include "daemon/config/tests/config_fixture.h"
#include "shared_data/change_protocol.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "sim/root/boot_record.h"

namespace cfgtest {
namespace {

class PublishTest : public ConfigTest {
 protected:
  // Fills the whole area with a pattern, so that every slot a publication
  // leaves alone shows.
  void Scribble() {
    // Byte 0xa5 over the whole area, so a slot that publication leaves alone keeps 0xa5.
    std::vector<uint8_t> pattern(SHM_DATA_SIZE, 0xa5);
    Area().SetConfigData(0, pattern.data(), SHM_DATA_SIZE);
  }
};

TEST_F(PublishTest, FileWithoutKeysPublishesEveryDefault) {
  LoadConfig("# nothing but a comment\n");
  Scribble();
  // Uptime read on both sides of FillConfigData brackets the UPDTIME values checked below.
  const double before = sim::UptimeSeconds(board());
  FillConfigData();
  const double after = sim::UptimeSeconds(board());

  struct Number {
    const char* name;
    int32_t offset;
    int bytes;
    uint32_t value;
  };
  // bytes picks the reader width (1, 2 or 4). The values match the load-time defaults, for example
  // Link 128 and port 65534.
  const Number numbers[] = {
      {"SourceType", OFS_TIME_SOURCE, 1, 0},          {"MaxStratum", OFS_TIME_ESTRATUM, 1, 16},
      {"Fixstratum", OFS_TIME_CSTRATUM, 1, 0},        {"TOStratum", OFS_TIME_STRATUM_TO, 4, 24},
      {"OffPerStratum", OFS_TIME_STRATUM_OFS, 4, 50}, {"MaxOffTimeOK", OFS_TIME_OK_OFS, 4, 50000},
      {"CatchUp", OFS_TIME_MAX_CORR, 4, 100000},      {"RTCMode", OFS_TIME_RTC_MODE, 1, 1},
      {"LeapMode", OFS_TIME_LEAP_SEC_MODE, 1, 0},     {"DCF_Outmode", OFS_DCF_MODE, 1, 0},
      {"SerialMode 2", OFS_SERIAL2_MODE, 1, 0},       {"Line_Type 1", OFS_LINE1_TYPE, 1, 0},
      {"IMP_Pulse 1", OFS_IMP1_PULSE, 2, 300},        {"IMP_Pause 2", OFS_IMP2_PAUSE, 2, 300},
      {"DCF_OutPulseTime", OFS_DCF1_PULSE_TIME, 4, 100}, {"DCF_OutPulsePeriod", OFS_DCF1_PULSE_PERIOD, 4, 1},
      {"DCF_Outfrequency", OFS_DCF1_FREQUENCY, 4, 1000}, {"SinecMode", OFS_SINEC_MODE, 1, 0},
      {"TZSrv_MC_Port", OFS_TZSERVER_MCAST_PORT, 4, 65534}, {"TZSrv_Poll", OFS_TZSERVER_POLL, 1, 6},
      {"TZSrv_TTL", OFS_TZSERVER_TTL, 1, 1},          {"TZSrv_TOTable", OFS_TZSERVER_TOTABLE, 4, 60},
      {"TZSrv_TOEntry", OFS_TZSERVER_TOENTRY, 1, 1},  {"Switch_Season", OFS_SWITCH_TZ, 1, 0},
      {"StratumLimit", OFS_RED_STRATUM, 1, 16},       {"OffsetSlave", OFS_RED_MAX_OFS, 4, 1000000},
      {"Port", OFS_RED_PORT, 4, 14338},               {"Language", OFS_GEN_LANG, 1, 0},
      {"AlarmInput", OFS_AL_INPUT, 1, 0},             {"Mailserverport", OFS_MAIL_PORT, 4, 25},
      {"TrapPort1", OFS_TRAP_PORT1, 4, 162},          {"TrapPort2", OFS_TRAP_PORT2, 4, 162},
      {"TrapVer1", OFS_TRAP_VERSION1, 1, 2},          {"TrapVer2", OFS_TRAP_VERSION2, 1, 2},
      {"TrapAliveTO", OFS_TRAP_ALIVE_TO, 4, 0},       {"Minpoll 4", OFS_NTP_SERVER_MINPOLL4, 1, 0},
      {"TTL 1", OFS_NTP_BCASTTTL1, 1, 1},             {"TTL 2", OFS_NTP_BCASTTTL2, 1, 1},
      {"RequestKey", OFS_NTP_KEY_REQUEST, 2, 0},      {"DHCP eth0", OFS_NW0_DHCP_V4, 1, 1},
      {"DHCP eth1", OFS_NW1_DHCP_V4, 1, 1},           {"Prefix1 eth0", OFS_NW0_PREFIX1_V6, 1, 64},
      {"Prefix2 eth1", OFS_NW1_PREFIX2_V6, 1, 64},    {"Link eth0", OFS_NW0_LINK, 1, 128},
      {"Link eth1", OFS_NW1_LINK, 1, 128},            {"SSH", OFS_SERVICE_SSH, 1, 1},
      {"Telnet", OFS_SERVICE_TELNET, 1, 1},           {"FTP", OFS_SERVICE_FTP, 1, 1},
  };
  for (const Number& n : numbers) {
    const uint32_t value = n.bytes == 1 ? Byte(n.offset) : n.bytes == 2 ? Word(n.offset) : Long(n.offset);
    EXPECT_EQ(value, n.value) << n.name;
  }

  struct TextSlot {
    const char* name;
    int32_t offset;
    int32_t length;
    const char* text;
  };
  // Text(offset, length) reads the slot up to its terminator. The host name is published empty
  // even though the mail sender falls back to "orb".
  const TextSlot texts[] = {
      {"Password", OFS_GEN_PASSWORD, 16, "karutime"},
      {"Hostname", OFS_NW_HOSTNAME, 12, ""},
      {"IPAddress_V4 eth0", OFS_NW0_IP_V4, 64, "0.0.0.0"},
      {"DNS_Server_V4 eth1", OFS_NW1_DNS_V4, 64, "0.0.0.0"},
      {"IPAddress1_V6 eth0", OFS_NW0_IP1_V6, 64, "0::0"},
      {"DNS_Server_V6 eth1", OFS_NW1_DNS_V6, 64, "0::0"},
      {"UserLevel1", OFS_SNMPV3_USERLEVEL1, 40, "auth"},
      {"UserLevel2", OFS_SNMPV3_USERLEVEL2, 40, "auth"},
      {"Location", OFS_SNMP_LOCATION, 40, ""},
      {"From_addr", OFS_MAIL_FROM, 64, "orb@karutime.local"},
      {"Reply_addr", OFS_MAIL_REPLY, 64, ""},
      {"LeapDate", OFS_TIME_LEAP_SEC_DATE, 20, "00:00:00 01.01.70"},
      {"IMP_LineTime 1", OFS_IMP1_LINE_TIME, 20, ""},
      {"IMP_LineTime 2", OFS_IMP2_LINE_TIME, 20, ""},
      {"ProgFile", OFS_SWITCH_PROGFILE, 12, ""},
      {"TeleFile 2", OFS_SERIAL2_TELEFILE, 12, ""},
      {"Server 3", OFS_NTP_SERVER3, 64, ""},
  };
  for (const TextSlot& t : texts) EXPECT_EQ(Text(t.offset, t.length), t.text) << t.name;

  struct Fill {
    const char* name;
    int32_t offset;
    int32_t length;
    uint8_t byte;
  };
  // Masks and time-zone tables are published as all 0xff when the file has no keys for them.
  const Fill fills[] = {
      {"Relaymask", OFS_AL_RELAY_MASK, 8, 0xff},  {"Mailmask", OFS_MAIL_MASK, 8, 0xff},
      {"SnmpMask", OFS_SNMP_MASK, 8, 0xff},       {"TrapMask", OFS_TRAP_MASK, 8, 0xff},
      {"TZSrv entries", OFS_TZSERVER_TZTABLE, TZSRV_ENTRY_COUNT, 0xff},
      {"KRL entries 1", OFS_KRL1_TZTABLE, KRL_TZ_ENTRY_COUNT, 0xff},
      {"KRL entries 2", OFS_KRL2_TZTABLE, KRL_TZ_ENTRY_COUNT, 0xff},
  };
  for (const Fill& f : fills) EXPECT_EQ(Bytes(f.offset, f.length), std::string(f.length, char(f.byte))) << f.name;
  // Starts at 1 so that a read writing nothing cannot pass as 0.0.
  float lon = 1;
  Area().GetConfigFloat(OFS_SWITCH_FUNCT_LON, &lon);
  EXPECT_EQ(lon, 0.0f);

  // Every group was marked published: CHANGED and UPDATE 0, UPDTIME the uptime.
  for (const tstConfigGroup& group : astConfigGroups) {
    // The ORB and PTP groups are not checked here.
    if (std::strcmp(group.szName, "ORB") == 0 || std::strcmp(group.szName, "PTP") == 0) continue;
    SCOPED_TRACE(group.szName);
    EXPECT_EQ(Byte(group.lChanged), 0);
    // Where UPDATE and UPDTIME share an offset, the byte belongs to the time value, so it is not
    // expected to be 0.
    if (group.lUpdate != group.lUpdTime) {
      EXPECT_EQ(Byte(group.lUpdate), 0);
    }
    // UPDTIME is in hundredths of a second. The margin of 1 allows for truncation in before*100
    // and after*100.
    const int64_t uptime = Long(group.lUpdTime);
    EXPECT_GE(uptime, static_cast<int64_t>(before * 100) - 1);
    EXPECT_LE(uptime, static_cast<int64_t>(after * 100) + 1);
  }
  // The one-shot requests are cleared, except the copy request.
  for (int32_t request : {OFS_SYSTEM_UPDATE, OFS_SYSTEM_BACKUP, OFS_SYSTEM_RESTORE, OFS_SYSTEM_DEFAULT,
                          OFS_SYSTEM_RESTART, OFS_SYSTEM_ALL_CHANGED}) {
    EXPECT_EQ(Byte(request), 0);
  }
  // The copy request keeps the scribbled 0xa5, which shows that publication never writes it.
  EXPECT_EQ(Byte(OFS_SYSTEM_CPY_FILES), 0xa5);
}

TEST_F(PublishTest, DatesAreUtcTexts) {
  // Dates are stored as seconds and published as "hh:mm:ss dd.mm.yy" in UTC: 1719923696 gives
  // "12:34:56 02.07.24". A line time of 0 gives an empty text.
  LoadConfig(
      "[TIMESOURCE]\nLeapDate=1719923696\n"
      "[LINE_1]\nLine_Type=1\n"
      "[IMP_LINE_1]\nIMP_LineTime=2051222400\n"
      "[IMP_LINE_2]\nIMP_LineTime=0\n");
  FillTimeConfigData();
  // Line data is published per line number, so both lines are filled before their slots are read.
  FillLineConfigData(1);
  FillLineConfigData(2);
  EXPECT_EQ(Text(OFS_TIME_LEAP_SEC_DATE, 20), "12:34:56 02.07.24");
  EXPECT_EQ(Text(OFS_IMP1_LINE_TIME, 20), "00:00:00 01.01.35");
  EXPECT_EQ(Text(OFS_IMP2_LINE_TIME, 20), "");
}

TEST_F(PublishTest, FullWidthTextsOwnTheirSlot) {
  // The two file names fill all 12 bytes of their slots with no terminator. The host name was
  // already cut to 11 characters at load, so the byte after it stays 0.
  LoadConfig(
      "[SWITCH]\nProgFile=PROGRAM01.PRG\n"
      "[SERIAL2_LINE]\nTeleFile=SERIALTWO.TEL\n"
      "[NETWORK]\nHostname=abcdefghijklmn\n");
  FillSwitchConfigData();
  FillSerial2ConfigData();
  FillNWConfigData();
  EXPECT_EQ(Text(OFS_SWITCH_PROGFILE, 12), "PROGRAM01.PR");
  EXPECT_EQ(Text(OFS_SERIAL2_TELEFILE, 12), "SERIALTWO.TE");
  EXPECT_EQ(Text(OFS_NW_HOSTNAME, 12), "abcdefghijk");
  EXPECT_EQ(Byte(OFS_NW_DOMAIN), 0) << "the host name stays in its slot";
}

TEST_F(PublishTest, GeneralGroupSetsTheLoginPassword) {
  LoadConfig("[GENERAL]\nPassword=Uhrzeit42\n");
  // Publishing the general group also writes the login password, keeping the existing method and
  // salt.
  FillGenConfigData();
  const std::string passwd = ReadFile("/etc/passwd");
  const size_t at = passwd.find("\norb:");
  ASSERT_NE(at, std::string::npos);
  // at + 5 skips "\norb:" and lands on the first character of the hash.
  const std::string hash = passwd.substr(at + 5, passwd.find(':', at + 5) - at - 5);
  EXPECT_EQ(hash.rfind("$6$factory$", 0), 0u) << "method and salt stay";
  EXPECT_STREQ(crypt("Uhrzeit42", hash.c_str()), hash.c_str());
}

}  // namespace
}  // namespace cfgtest
