// NETWORK, NETWORK0, NETWORK1 (host, domain and both interfaces) and
// NW_SERVICES.
#include <cstddef>

#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Section indices: 0 is NETWORK, 1 is the interface section the block names second.
constexpr uint8_t kNetwork = 0;
constexpr uint8_t kInterface = 1;  // NETWORK0 or NETWORK1

#define CFG_REC tstNWConfig
// Host name and domain are read only from NETWORK, not from either interface section.
constexpr tstCfgKey kHostKeys[] = {
    CFG_TEXT(kNetwork, "Hostname", szHostname, OFS_NW_HOSTNAME, ""),
    CFG_TEXT(kNetwork, "Domain", szDomain, OFS_NW_DOMAIN, ""),
};
#undef CFG_REC

// The eth0 slots; eth1's follow at the same distances from OFS_NW1_DHCP_V4.
#define CFG_REC tstNWInterface
// DHCP is on by default, and every address defaults to all zeros, so a fresh interface section
// asks for a lease.
constexpr tstCfgKey kInterfaceKeys[] = {
    CFG_U8(kInterface, "DHCP", byDHCP_V4, OFS_NW0_DHCP_V4, "1"),
    CFG_TEXT(kInterface, "IPAddress_V4", szIP_V4, OFS_NW0_IP_V4, "0.0.0.0"),
    CFG_TEXT(kInterface, "Subnet_V4", szMask_V4, OFS_NW0_MASK_V4, "0.0.0.0"),
    CFG_TEXT(kInterface, "Gateway_V4", szGW_V4, OFS_NW0_GW_V4, "0.0.0.0"),
    CFG_TEXT(kInterface, "DNS_Server_V4", szDNS_V4, OFS_NW0_DNS_V4, "0.0.0.0"),
    CFG_U8(kInterface, "DHCPv6", byDHCP_V6, OFS_NW0_DHCP_V6, "0"),
    CFG_U8(kInterface, "Autoconf", byAutoconf, OFS_NW0_AUTOCONF, "0"),
    CFG_TEXT(kInterface, "IPAddress1_V6", szIP1_V6, OFS_NW0_IP1_V6, "0::0"),
    CFG_U8(kInterface, "Prefix1_V6", byPrefix1_V6, OFS_NW0_PREFIX1_V6, "64"),
    CFG_TEXT(kInterface, "Gateway1_V6", szGW1_V6, OFS_NW0_GW1_V6, "0::0"),
    CFG_TEXT(kInterface, "IPAddress2_V6", szIP2_V6, OFS_NW0_IP2_V6, "0::0"),
    CFG_U8(kInterface, "Prefix2_V6", byPrefix2_V6, OFS_NW0_PREFIX2_V6, "64"),
    CFG_TEXT(kInterface, "Gateway2_V6", szGW2_V6, OFS_NW0_GW2_V6, "0::0"),
    CFG_TEXT(kInterface, "DNS_Server_V6", szDNS_V6, OFS_NW0_DNS_V6, "0::0"),
    CFG_U8_FIX(kInterface, "Link", byLink, OFS_NW0_LINK, "128", Alias, 4),
};
#undef CFG_REC

// Slot shift from eth0 to eth1; the assert checks that the last key, Link, has the same distance,
// so shifting by it lands each eth1 key on its own slot, for example eth1's IPv4 address at
// OFS_NW0_IP_V4 plus the shift.
constexpr int32_t kEth1Delta = OFS_NW1_DHCP_V4 - OFS_NW0_DHCP_V4;
static_assert(OFS_NW1_LINK - OFS_NW0_LINK == kEth1Delta, "eth1 slots follow eth0's layout");

// Three blocks on one record: host and domain at its start, eth0's keys into astIF[0] with no
// shift, eth1's keys into astIF[1] with their slots shifted by kEth1Delta.
constexpr tstCfgBlock kNWBlocks[] = {
    {kHostKeys, CfgCount(kHostKeys), {"NETWORK"}, 0, 0},
    {kInterfaceKeys, CfgCount(kInterfaceKeys), {"NETWORK", "NETWORK0"}, 0,
     static_cast<uint32_t>(offsetof(tstNWConfig, astIF[0]))},
    {kInterfaceKeys, CfgCount(kInterfaceKeys), {"NETWORK", "NETWORK1"}, kEth1Delta,
     static_cast<uint32_t>(offsetof(tstNWConfig, astIF[1]))},
};

#define CFG_REC tstNWServices
// Section index 0 is NW_SERVICES; each service defaults to 1.
constexpr tstCfgKey kServiceKeys[] = {
    CFG_U8(0, "SSH_Mode", bySSH, OFS_SERVICE_SSH, "1"),
    CFG_U8(0, "Telnet_Mode", byTelnet, OFS_SERVICE_TELNET, "1"),
    CFG_U8(0, "FTP_Mode", byFTP, OFS_SERVICE_FTP, "1"),
};
#undef CFG_REC

constexpr tstCfgBlock kServiceBlocks[] = {{kServiceKeys, CfgCount(kServiceKeys), {"NW_SERVICES"}, 0, 0}};

}  // namespace

// The network schema spans all three CHANGED groups, the same ones the network request marks
// applied after a save.
const tstCfgGroupSchema stCfgNW = {"NW", {&CFG_GROUP_NW, &CFG_GROUP_NW0, &CFG_GROUP_NW1},
                                   kNWBlocks, CfgCount(kNWBlocks), FillNWConfigData, SaveNWConfig};
// Services have a schema of their own, so they are published and saved apart from the addresses.
const tstCfgGroupSchema stCfgSERVICE = {"SERVICE", {&CFG_GROUP_SERVICE, nullptr, nullptr}, kServiceBlocks, CfgCount(kServiceBlocks),
                                        FillNWServiceConfigData, SaveNWServiceConfig};

// Reads all three blocks into one record through the schema.
void GetNWConfig(tstNWConfig* config) { LoadCfgGroup(stCfgNW, config, sizeof *config); }

void FillNWConfigData() {
  tstNWConfig config;
  GetNWConfig(&config);
  PublishCfgGroup(stCfgNW, &config);
}

// The record is scratch space; SaveCfgGroup fills it from the area before writing.
CfgSave SaveNWConfig() {
  tstNWConfig config;
  return SaveCfgGroup(stCfgNW, &config, sizeof config);
}

// Reads the three service modes from NW_SERVICES.
void GetNWServiceConfig(tstNWServices* services) { LoadCfgGroup(stCfgSERVICE, services, sizeof *services); }

void FillNWServiceConfigData() {
  tstNWServices services;
  GetNWServiceConfig(&services);
  PublishCfgGroup(stCfgSERVICE, &services);
}

CfgSave SaveNWServiceConfig() {
  tstNWServices services;
  return SaveCfgGroup(stCfgSERVICE, &services, sizeof services);
}
