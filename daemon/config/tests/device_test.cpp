// Uptime, the network file of a USB stick, and the factory configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "daemon/config/factory_config.h"
#include "daemon/config/tests/config_fixture.h"
#include "daemon/core/feature_set.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "sim/root/boot_record.h"
#include "sim/root/file_util.h"

namespace cfgtest {
namespace {

using DeviceTest = ConfigTest;

// GetSysUptime reports uptime in hundredths of a second. Because it is read between two readings
// of the board, the result must lie between them. The ±1 allows for truncation, as in 12.345 s ×
// 100 giving 1234.
TEST_F(DeviceTest, UptimeInHundredthsOfTheDevice) {
  const double before = sim::UptimeSeconds(board());
  const int64_t uptime = GetSysUptime();
  const double after = sim::UptimeSeconds(board());
  EXPECT_GE(uptime, static_cast<int64_t>(before * 100) - 1);
  EXPECT_LE(uptime, static_cast<int64_t>(after * 100) + 1);
  // Without /proc there is nothing to read, and -1 is returned.
  sim::RemoveTree(HostPath("/proc"));
  EXPECT_EQ(GetSysUptime(), -1);
}

TEST_F(DeviceTest, NetworkFileSetsStaticAddresses) {
  LoadConfig("");
  FillNWConfigData();
  // The file mixes a CRLF line, an unknown HOST key and a last line without a newline. The address
  // must come out without the CR, the HOST line must be logged as invalid, and GW2 must still be
  // read.
  WriteFile("/mnt/ORB7710NW.conf",
            "IP1:192.168.1.20\r\n"
            "SUB1:255.255.255.0\n"
            "GW1:192.168.1.1\n"
            "HOST:clock\n"
            "GW2:10.0.0.1");
  FILE* stream = std::fopen(HostPath("/mnt/ORB7710NW.conf").c_str(), "r");
  ASSERT_NE(stream, nullptr);
  SetNWConfigfromFile(stream);
  std::fclose(stream);
  EXPECT_EQ(Text(OFS_NW0_IP_V4, 64), "192.168.1.20");
  EXPECT_EQ(Text(OFS_NW0_MASK_V4, 64), "255.255.255.0");
  EXPECT_EQ(Text(OFS_NW0_GW_V4, 64), "192.168.1.1");
  // An IP1 line switches eth0 to static addressing, setting its DHCP byte to 0. The file has no
  // IP2 line, so eth1 keeps its DHCP byte and address.
  EXPECT_EQ(Byte(OFS_NW0_DHCP_V4), 0);
  EXPECT_EQ(Text(OFS_NW1_GW_V4, 64), "10.0.0.1");
  EXPECT_EQ(Text(OFS_NW1_IP_V4, 64), "0.0.0.0");
  EXPECT_EQ(Byte(OFS_NW1_DHCP_V4), 1) << "only IP2 clears eth1's DHCP";
  // The file's values take effect only through the usual network save, which this CHANGED byte
  // requests.
  EXPECT_EQ(Byte(OFS_NW_CHANGED), 1);
  EXPECT_NE(ReadFile("/var/log/orb.log").find("SetNWConfigfromFile: invalid line: HOST:clock"), std::string::npos);
}

TEST_F(DeviceTest, FactoryConfigurationHoldsEveryKeyOfTheSchema) {
  ASSERT_EQ(WriteFactoryConfig(Root().c_str()), 0);
  EXPECT_EQ(ReadFile("/etc/orb7710.conf"), ReadFile(ORB_FACTORY_CONFIG_COPY));
  ASSERT_EQ(OpenConfigFile(), 0);
  size_t count = 0;
  const tstCfgGroupSchema* const* groups = ConfigSchema(&count);
  int keys = 0;
  // The schema is walked by group, block, key and instance. Each key with byCount above 1
  // contributes one name per instance, built by CfgKeyName, and every one of them must exist in
  // its block's section of the file.
  for (size_t g = 0; g < count; ++g) {
    for (size_t b = 0; b < groups[g]->nBlocks; ++b) {
      const tstCfgBlock& block = groups[g]->pstBlocks[b];
      for (size_t k = 0; k < block.nKeys; ++k) {
        for (int i = 0; i < block.pstKeys[k].byCount; ++i) {
          char name[40];
          CfgKeyName(block.pstKeys[k], i, name, sizeof name);
          const char* section = block.aszSections[block.pstKeys[k].bySection];
          EXPECT_NE(ReadConfigFile(section, name), nullptr) << section << "/" << name;
          ++keys;
        }
      }
    }
  }
  // A lower bound on the keys found, so an empty or cut-short schema walk cannot pass.
  EXPECT_GT(keys, 250);

  tstGenConfig gen;
  GetGenParam(&gen);
  EXPECT_EQ(gen.byInternalSeason, SEASON_CENTRAL_EUROPE);
  EXPECT_STREQ(gen.szPassword, "karutime");
  tstTimeConfig time;
  GetTimeParam(&time);
  EXPECT_EQ(time.bySourceType, 1);
  EXPECT_EQ(time.bySourceSeason, SEASON_CENTRAL_EUROPE);
  EXPECT_EQ(time.byRTCMode, 1);
  tstDCFOutConfig dcf;
  GetDCF_OUTConfig(&dcf);
  EXPECT_EQ(dcf.byMode, 0);
  EXPECT_EQ(dcf.bySeason, SEASON_CENTRAL_EUROPE);
  tstSNMPConfig snmp;
  GetSNMPConfig(&snmp);
  EXPECT_EQ(snmp.bySnmpMode, 0);
  EXPECT_EQ(snmp.byTrapMode, 0);
  tstMailConfig mail;
  GetMAILConfig(&mail);
  EXPECT_EQ(mail.byMode, 0);
  EXPECT_STREQ(mail.szFrom, "orb7710@karutime.local");
  tstNWConfig nw;
  GetNWConfig(&nw);
  EXPECT_STREQ(nw.szHostname, "orb7710");
  EXPECT_EQ(nw.astIF[1].byDHCP_V4, 1);
  tstLineConfig line;
  GetLineConfig(&line, 2);
  EXPECT_EQ(line.byLineMode, 0);
  EXPECT_EQ(line.byLineSeason, SEASON_CENTRAL_EUROPE);

  // The daemon publishes it without a correction.
  FillConfigData();
  EXPECT_EQ(Text(OFS_NW_HOSTNAME, 12), "orb7710");
  EXPECT_EQ(Byte(OFS_GEN_LOC_TZ), SEASON_CENTRAL_EUROPE);
}

TEST_F(DeviceTest, FactoryConfigurationOnTheRunningDevice) {
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_LYR;
  // A null root with false writes the file on the running device. The LYR feature bit selects
  // lyr7710.conf and its hostname.
  ASSERT_EQ(WriteFactoryConfig(nullptr, false), 0);
  EXPECT_EQ(ReadFile("/etc/lyr7710.conf"), ReadFile(LYR_FACTORY_CONFIG_COPY));
  ASSERT_EQ(OpenConfigFile(), 0);
  EXPECT_STREQ(ReadConfigFile("NETWORK", "Hostname"), "lyr7710");
}

}  // namespace
}  // namespace cfgtest
