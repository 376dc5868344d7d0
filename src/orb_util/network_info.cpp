// Publication of the network state.
#include "src/orb_util/network_info.h"

#include <cstdint>
#include <cstring>

#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/network_status.h"

namespace {

// The slots of one interface.
struct NWInfoSlots {
  // The interface name passed to GetNetworkData.
  const char* interface_name;
  int32_t ip, gw, mask, dns, hostname, domain, dhcp, ipv6_local, ipv6_1, ipv6_2, ipv6_gw;
  int32_t configured_dhcp;  // the setting
};

constexpr NWInfoSlots kSlots[] = {
    {"eth0", OFS_NWINFO0_IP, OFS_NWINFO0_GW, OFS_NWINFO0_MASK, OFS_NWINFO0_DNS,
     OFS_NWINFO0_HOSTNAME, OFS_NWINFO0_DOMAIN, OFS_NWINFO0_DHCP, OFS_NWINFO0_IPV6_LOCAL,
     OFS_NWINFO0_IPV6_1, OFS_NWINFO0_IPV6_2, OFS_NWINFO0_IPV6_GW, OFS_NW0_DHCP_V4},
    {"eth1", OFS_NWINFO1_IP, OFS_NWINFO1_GW, OFS_NWINFO1_MASK, OFS_NWINFO1_DNS,
     OFS_NWINFO1_HOSTNAME, OFS_NWINFO1_DOMAIN, OFS_NWINFO1_DHCP, OFS_NWINFO1_IPV6_LOCAL,
     OFS_NWINFO1_IPV6_1, OFS_NWINFO1_IPV6_2, OFS_NWINFO1_IPV6_GW, OFS_NW1_DHCP_V4},
};

// Size of the text slots and of PublishText's local buffer, which no slot may exceed.
constexpr int32_t kTextSlot = 64;
// The host name slot is 12 octets, matching szHostname of the settings.
constexpr int32_t kHostnameSlot = 12;

// A text into a slot, cut so that the slot always ends with a NUL.
void PublishText(int32_t offset, const char* text, int32_t slot) {
  char cut[kTextSlot];
  // At most slot-1 characters are copied, leaving room for the NUL; a 20-character host name is
  // published as its first 11.
  const size_t length = strnlen(text, static_cast<size_t>(slot - 1));
  std::memcpy(cut, text, length);
  cut[length] = '\0';
  poConfigData->SetConfigString(offset, cut, slot);
}

void Publish(const NWInfoSlots& slots, const tstNetworkData& data) {
  PublishText(slots.ip, data.szIP, kTextSlot);
  PublishText(slots.gw, data.szGW, kTextSlot);
  PublishText(slots.mask, data.szMask, kTextSlot);
  PublishText(slots.dns, data.szDNS, kTextSlot);
  PublishText(slots.hostname, data.szHostname, kHostnameSlot);
  PublishText(slots.domain, data.szDomain, kTextSlot);
  PublishText(slots.ipv6_local, data.szIPv6Local, kTextSlot);
  PublishText(slots.ipv6_1, data.aszIPv6[0], kTextSlot);
  PublishText(slots.ipv6_2, data.aszIPv6[1], kTextSlot);
  PublishText(slots.ipv6_gw, data.szIPv6GW, kTextSlot);
  uint8_t dhcp = 0;
  // The published DHCP flag comes from the setting, not from what the interface actually does.
  poConfigData->GetConfigByte(slots.configured_dhcp, &dhcp);
  poConfigData->SetConfigByte(slots.dhcp, dhcp != 0 ? 1 : 0);  // 2 (renew) is DHCP as well
}

}  // namespace

void FillNWInfo() {
  if (poConfigData == nullptr) return;
  // Both interfaces are handled in table order, eth0 then eth1.
  for (const NWInfoSlots& slots : kSlots) {
    tstNetworkData data;
    // An interface whose state cannot be read keeps its old slot values, and the other one is
    // still published.
    if (GetNetworkData(slots.interface_name, &data) != 0) continue;
    Publish(slots, data);
  }
}
