// The change protocol of the configuration groups: CHANGED 1 saves the
// group into the configuration file and tells the thread that applies it,
// CHANGED 2 republishes it from the configuration ini.
//
// A save that did not store every value (the file could not be written, or
// a text was refused) is logged as an ERROR and the group is republished
// from the configuration ini, which is what the file holds: the editor sees
// CHANGED 0 with UPDATE 0 instead of 3, and the stored values. Whatever did
// reach the file is applied as after a complete save.
#include "daemon/config/config_handover.h"
#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/config/network_apply.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/language_table.h"
#include "daemon/core/versions.h"
#include "shared_data/change_protocol.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr uint8_t kTZSrvEmptyTableBit = 0x80;
constexpr uint8_t kDHCPRenew = 2;

struct tstGroupRequest {
  const char* szMessage;
  // The CHANGED bytes looked at (the first that is set counts); all of
  // these groups are marked applied after a save. Unused entries null.
  const tstConfigGroup* apstGroups[3];
  CfgSave (*pfnSave)();
  void (*pfnFill)();
  uint32_t lChangedBit;  // raised after a save; 0 for none
  // True: leave the change for the next cycle (checked before anything else).
  bool (*pfnDefer)();
  // Runs after the message, before the save.
  void (*pfnPrepare)();
  // Makes the change effective: before the bookkeeping, or after it when
  // bApplyLast is set.
  void (*pfnApply)(tstConfigureState& state);
  bool bApplyLast;
};

uint8_t AreaByte(int32_t offset) {
  uint8_t value = 0;
  poConfigData->GetConfigByte(offset, &value);
  return value;
}

// The time-zone server first sends one empty table when the operator asked
// for it; the settings are saved one cycle later, with the request bit gone.
bool DeferForEmptyTZTable() {
  const uint8_t mode = AreaByte(OFS_TZSERVER_MODE);
  if ((mode & kTZSrvEmptyTableBit) == 0) return false;
  poConfigData->SetConfigByte(OFS_TZSERVER_MODE, static_cast<uint8_t>(mode & ~kTZSrvEmptyTableBit));
  nSendEmptyTZTable = 1;
  return true;
}

void RenewDHCP() {
  if (AreaByte(OFS_NW0_DHCP_V4) == kDHCPRenew) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: renew DHCP eth0");
    poConfigData->SetConfigByte(OFS_NW0_DHCP_V4, 1);
  }
  if (AreaByte(OFS_NW1_DHCP_V4) == kDHCPRenew) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Configure: renew DHCP eth1");
    poConfigData->SetConfigByte(OFS_NW1_DHCP_V4, 1);
  }
}

// The daemon's texts follow the new language; the version texts name the
// language file.
void ReloadLanguage(tstConfigureState&) {
  ClearMenuTables();
  InitMenuTables(AreaByte(OFS_GEN_LANG));
  FillVersionsData();
}

void ReconfigureNetwork(tstConfigureState& state) { ApplyNetworkConfig(state.abyMAC, 100); }
void RestartNetworkServices(tstConfigureState&) { ApplyNetworkServices(); }

CfgSave SaveLine1() { return SaveLineConfig(1); }
CfgSave SaveLine2() { return SaveLineConfig(2); }
void FillLine1() { FillLineConfigData(1); }
void FillLine2() { FillLineConfigData(2); }

#define GROUPS1(g) {&CFG_GROUP_##g, nullptr, nullptr}

// Step 8 of the pass, in this order.
const tstGroupRequest kEarlyGroups[] = {
    {"P_Configure: New time config", GROUPS1(TIME), SaveTimeConfig, FillTimeConfigData,
     CFG_CHANGED_TIME, nullptr, nullptr, nullptr, false},
    {"P_Configure: New DCF out config", GROUPS1(DCF), SaveDCF_OUTConfig, FillDCF_OUTConfigData,
     CFG_CHANGED_DCF_OUT, nullptr, nullptr, nullptr, false},
    {"P_Configure: New DCF1 out config", GROUPS1(DCF1), SaveDCF1_OUTConfig, FillDCF1_OUTConfigData,
     CFG_CHANGED_DCF1_OUT, nullptr, nullptr, nullptr, false},
    {"P_Configure: New serial 1 config", GROUPS1(SERIAL1), SaveSerial1Config, FillSerial1ConfigData,
     CFG_CHANGED_SERIAL1, nullptr, nullptr, nullptr, false},
    {"P_Configure: New serial 2 config", GROUPS1(SERIAL2), SaveSerial2Config, FillSerial2ConfigData,
     CFG_CHANGED_SERIAL2, nullptr, nullptr, nullptr, false},
    {"P_Configure: New line 1 config", GROUPS1(LINE1), SaveLine1, FillLine1, CFG_CHANGED_LINE1,
     nullptr, nullptr, nullptr, false},
    {"P_Configure: New line 2 config", GROUPS1(LINE2), SaveLine2, FillLine2, CFG_CHANGED_LINE2,
     nullptr, nullptr, nullptr, false},
    {"P_Configure: New TZ server config", GROUPS1(TZSERVER), SaveTZSrvConfig, FillTZSrvConfigData,
     CFG_CHANGED_TZSERVER, DeferForEmptyTZTable, nullptr, nullptr, false},
    {"P_Configure: New switch config", GROUPS1(SWITCH), SaveSwitchConfig, FillSwitchConfigData,
     CFG_CHANGED_SWITCH, nullptr, nullptr, nullptr, false},
    {"P_Configure: New SINEC config", GROUPS1(SINEC), SaveSinecConfig, FillSinecConfigData,
     CFG_CHANGED_SINEC, nullptr, nullptr, nullptr, false},
    {"P_Configure: New redundant time config", GROUPS1(RED), SaveStateConfig, FillStateConfigData,
     CFG_CHANGED_REDUNDANCY, nullptr, nullptr, nullptr, false},
};

const tstGroupRequest kNTPGroup = {"P_Configure: New ntp config", GROUPS1(NTP), SaveNTPConfig,
                                   FillNTPConfigData, CFG_CHANGED_NTP, nullptr, nullptr, nullptr, false};

// Steps 14 to 19.
const tstGroupRequest kLateGroups[] = {
    {"P_Configure: New general config", GROUPS1(GEN), SaveGenConfig, FillGenConfigData,
     CFG_CHANGED_GENERAL, nullptr, nullptr, ReloadLanguage, false},
    {"P_Configure: New alarm config", GROUPS1(AL), SaveGenConfig, FillGenConfigData,
     CFG_CHANGED_GENERAL, nullptr, nullptr, nullptr, false},
    {"P_Configure: New mail config", GROUPS1(MAIL), SaveMailConfig, FillMailConfigData,
     CFG_CHANGED_MAIL, nullptr, nullptr, nullptr, false},
    {"P_Configure: New SNMP config", {&CFG_GROUP_SNMP, &CFG_GROUP_SNMPV3, nullptr}, SaveSNMPConfig,
     FillSNMPConfigData, CFG_CHANGED_SNMP, nullptr, nullptr, nullptr, false},
    // The SNMP thread follows the new addresses as well.
    {"P_Configure: New network config", {&CFG_GROUP_NW, &CFG_GROUP_NW0, &CFG_GROUP_NW1}, SaveNWConfig,
     FillNWConfigData, CFG_CHANGED_SNMP, nullptr, RenewDHCP, ReconfigureNetwork, true},
    {"P_Configure: New network services config", GROUPS1(SERVICE), SaveNWServiceConfig,
     FillNWServiceConfigData, 0, nullptr, nullptr, RestartNetworkServices, true},
};

#undef GROUPS1

uint8_t ChangedFlag(const tstGroupRequest& request) {
  for (const tstConfigGroup* group : request.apstGroups) {
    if (group == nullptr) break;
    const uint8_t changed = AreaByte(group->lChanged);
    if (changed != GROUP_CHANGED_NONE) return changed;
  }
  return GROUP_CHANGED_NONE;
}

// The area shows the group as the file holds it (CHANGED and UPDATE 0).
void ReportNotStored(const tstGroupRequest& request, CfgSave result) {
  PrintLogMsgF(LOG_TYPE_ERROR, "%s %s", request.szMessage,
               result == CfgSave::Failed ? "not saved" : "partly saved");
  request.pfnFill();
}

void SaveAndApply(const tstGroupRequest& request, tstConfigureState& state) {
  if (request.pfnDefer != nullptr && request.pfnDefer()) return;
  PrintLogMsg(LOG_TYPE_INFO, request.szMessage);
  if (request.pfnPrepare != nullptr) request.pfnPrepare();
  const CfgSave result = request.pfnSave();
  if (result == CfgSave::Failed) {
    // Nothing changed, nothing to apply.
    ReportNotStored(request, result);
    return;
  }
  if (request.pfnApply != nullptr && !request.bApplyLast) request.pfnApply(state);
  if (result == CfgSave::Stored) {
    const uint32_t uptime = static_cast<uint32_t>(GetSysUptime());
    for (const tstConfigGroup* group : request.apstGroups) {
      if (group != nullptr) MarkGroupApplied(*poConfigData, *group, uptime);
    }
  } else {
    ReportNotStored(request, result);
  }
  if (request.lChangedBit != 0) RaiseConfigChanged(request.lChangedBit);
  if (request.pfnApply != nullptr && request.bApplyLast) request.pfnApply(state);
}

void ProcessGroupRequest(const tstGroupRequest& request, tstConfigureState& state) {
  switch (ChangedFlag(request)) {
    case GROUP_CHANGED_SAVE:
      SaveAndApply(request, state);
      break;
    case GROUP_CHANGED_DISCARD:
      request.pfnFill();
      break;
    default:
      break;
  }
}

}  // namespace

void ProcessEarlyGroups(tstConfigureState& state) {
  for (const tstGroupRequest& request : kEarlyGroups) ProcessGroupRequest(request, state);
}

void ProcessNTPGroup(tstConfigureState& state) { ProcessGroupRequest(kNTPGroup, state); }

void ProcessLateGroups(tstConfigureState& state) {
  for (const tstGroupRequest& request : kLateGroups) ProcessGroupRequest(request, state);
}
