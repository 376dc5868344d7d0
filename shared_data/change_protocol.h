// Change protocol of the configuration groups in the Shared data area.
//
// An editor (menu program, SNMP agent) writes a group's values and then its
// CHANGED byte; the daemon's configuration thread stores and applies the
// group (or republishes it from the configuration file), clears CHANGED,
// stamps UPDTIME with the uptime and sets UPDATE to 3; the menu program and
// the SNMP agent each clear their own UPDATE bit once they have reacted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared_data/data_offsets.h"

class CConfigData;

// Values of a group's CHANGED byte.
constexpr uint8_t GROUP_CHANGED_NONE = 0;     // nothing pending
constexpr uint8_t GROUP_CHANGED_SAVE = 1;     // store and apply the edited values
constexpr uint8_t GROUP_CHANGED_DISCARD = 2;  // republish from the configuration file

// UPDATE byte: set to 3 by the daemon after a change; each reader clears its bit.
constexpr uint8_t GROUP_UPDATE_HANDLED = 3;
constexpr uint8_t GROUP_UPDATE_SNMP_BIT = 0x1;  // configuration-change notification sent
constexpr uint8_t GROUP_UPDATE_MENU_BIT = 0x2;  // menu screens refreshed

// The three control slots of a configuration group.
struct tstConfigGroup {
  const char* szName;  // group prefix without "OFS_" ("DCF", "NW0")
  int32_t lChanged;    // 8-bit
  int32_t lUpdate;     // 8-bit
  int32_t lUpdTime;    // 32-bit uptime in hundredths of a second
};

// Every group with control slots, in layout order. OFS_SYSTEM_ (one-shot
// requests) and OFS_MANTIME_ (a single request byte) have none.
#define ORB_CONFIG_GROUPS(X)                                                                   \
  X(ORB) X(DCF) X(SINEC) X(TZSERVER) X(SWITCH) X(TIME) X(RED) X(NTP) X(AL) X(MAIL) X(SNMP)      \
  X(SNMPV3) X(GEN) X(NW) X(NW0) X(NW1) X(SERVICE) X(LINE1) X(LINE2) X(DCF1) X(SERIAL1) X(SERIAL2) \
  X(PTP)

#define ORB_GROUP_CONST(g) \
  constexpr tstConfigGroup CFG_GROUP_##g{#g, OFS_##g##_CHANGED, OFS_##g##_UPDATE, OFS_##g##_UPDTIME};
ORB_CONFIG_GROUPS(ORB_GROUP_CONST)
#undef ORB_GROUP_CONST

#define ORB_GROUP_ENTRY(g) CFG_GROUP_##g,
inline constexpr tstConfigGroup astConfigGroups[] = {ORB_CONFIG_GROUPS(ORB_GROUP_ENTRY)};
#undef ORB_GROUP_ENTRY

constexpr size_t CONFIG_GROUP_COUNT = sizeof(astConfigGroups) / sizeof(astConfigGroups[0]);

// The group was (re)published from the configuration file: CHANGED 0,
// UPDATE 0, UPDTIME the uptime, in this order.
void MarkGroupPublished(CConfigData& data, const tstConfigGroup& group, uint32_t uptime);
// The group's edited values were stored and applied: CHANGED 0, UPDTIME the
// uptime, UPDATE 3, in this order. (The DCF group's UPDATE and UPDTIME share
// one slot, which therefore holds the uptime with its low byte replaced by 3.)
void MarkGroupApplied(CConfigData& data, const tstConfigGroup& group, uint32_t uptime);
// A reader has reacted to the change: clears its bit of UPDATE.
void ClearGroupUpdateBit(CConfigData& data, const tstConfigGroup& group, uint8_t bit, int nolock = 0);
