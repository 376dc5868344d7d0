// Publication of the network state in the Shared data area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/network_info.h"

namespace {

class NetworkInfoTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    // Stops after a fatal failure of the base SetUp, so no config buffer is created on a root that
    // failed to build.
    if (HasFatalFailure()) return;
    ::unsetenv("ORB_ETH0");  // eth0 and eth1 are the host's loopback
    ::unsetenv("ORB_ETH1");
    // keys_ are begun before the buffer is created, and TearDown deletes the buffer before ending
    // them, so the buffer lives inside the keys' lifetime.
    keys_.Begin();
    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
  }
  void TearDown() override {
    delete poConfigData;
    poConfigData = nullptr;
    keys_.End();
    sim::SimRootTest::TearDown();
  }

  // Reads up to length bytes into a buffer with one extra zero byte, so the result is terminated
  // even when the slot is full; returning c_str() cuts at the first NUL. A 12-byte hostname slot
  // gives at most 11 characters, for example "averylongho".
  std::string Text(int32_t offset, int32_t length) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    poConfigData->GetConfigString(offset, &text[0], length);
    return text.c_str();
  }
  // Returns 0 if GetConfigByte leaves value unwritten.
  uint8_t Byte(int32_t offset) {
    uint8_t value = 0;
    poConfigData->GetConfigByte(offset, &value);
    return value;
  }

 private:
  shmtest::IpcKeys keys_;
};

TEST_F(NetworkInfoTest, PublishesBothInterfaces) {
  if (!sim::Exists("/proc/net/ipv6_route")) GTEST_SKIP() << "the host has no IPv6 route table";
  WriteFile("/etc/resolv.conf", "search example.com\nnameserver 10.0.0.53\n");
  WriteFile("/proc/sys/kernel/hostname", "averylonghostname\n");
  poConfigData->SetConfigByte(OFS_NW0_DHCP_V4, 2);  // renew: DHCP
  poConfigData->SetConfigByte(OFS_NW1_DHCP_V4, 0);
  poConfigData->SetConfigByte(OFS_NWINFO0_LINK, 0x87);
  // The stale "old" in eth1's IPv6 gateway slot shows that FillNWInfo overwrites it with "no gw".
  poConfigData->SetConfigString(OFS_NWINFO1_IPV6_GW, "old", 64);

  FillNWInfo();

  // Applies one delta, the distance between the eth1 and eth0 IP slots, to every field, so this
  // check relies on both interface blocks having the same layout.
  for (int32_t delta : {0, OFS_NWINFO1_IP - OFS_NWINFO0_IP}) {
    EXPECT_EQ(Text(OFS_NWINFO0_IP + delta, 64), "127.0.0.1");
    EXPECT_EQ(Text(OFS_NWINFO0_MASK + delta, 64), "255.0.0.0");
    EXPECT_EQ(Text(OFS_NWINFO0_GW + delta, 64), "no info");
    EXPECT_EQ(Text(OFS_NWINFO0_DNS + delta, 64), "10.0.0.53");
    EXPECT_EQ(Text(OFS_NWINFO0_DOMAIN + delta, 64), "example.com");
    EXPECT_EQ(Text(OFS_NWINFO0_HOSTNAME + delta, 12), "averylongho");  // cut to its slot
    EXPECT_EQ(Text(OFS_NWINFO0_IPV6_1 + delta, 64), "no info");
    EXPECT_EQ(Text(OFS_NWINFO0_IPV6_GW + delta, 64), "no gw");
  }
  // The DHCP setting 2 of eth0 is published as 1, and the 0 of eth1 stays 0.
  EXPECT_EQ(Byte(OFS_NWINFO0_DHCP), 1);
  EXPECT_EQ(Byte(OFS_NWINFO1_DHCP), 0);
  EXPECT_EQ(Byte(OFS_NWINFO0_LINK), 0x87);  // the supervision's slot stays
}

TEST_F(NetworkInfoTest, UnreadableStateLeavesTheSlots) {
  // Without resolv.conf, FillNWInfo must leave the earlier IP text and DHCP byte in place; its
  // error output is captured only to keep it out of the test log.
  ASSERT_TRUE(sim::RemoveTree(HostPath("/etc/resolv.conf")));
  poConfigData->SetConfigString(OFS_NWINFO0_IP, "old", 64);
  poConfigData->SetConfigByte(OFS_NW0_DHCP_V4, 1);
  poConfigData->SetConfigByte(OFS_NWINFO0_DHCP, 0);
  testing::internal::CaptureStderr();
  FillNWInfo();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Text(OFS_NWINFO0_IP, 64), "old");
  EXPECT_EQ(Byte(OFS_NWINFO0_DHCP), 0);
}

}  // namespace
