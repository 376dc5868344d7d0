// The configuration file schema: for every group of settings the load
// operation (file -> record), the publish operation (file -> Shared data
// area, control slots marked published) and the save operation (Shared data
// area -> file, written at once). A save tells what it achieved (CfgSave):
// when the file could not be written, the configuration ini is left as the
// file still has it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "daemon/config/config_file.h"
#include "daemon/config/config_records.h"
#include "daemon/config/sys_uptime.h"

// GENERAL and ALARM. Publishing and saving also set the login password.
void GetGenParam(tstGenConfig* config);
void FillGenConfigData();
CfgSave SaveGenConfig();

// NETWORK, NETWORK0, NETWORK1.
void GetNWConfig(tstNWConfig* config);
void FillNWConfigData();
CfgSave SaveNWConfig();

// NW_SERVICES.
void GetNWServiceConfig(tstNWServices* services);
void FillNWServiceConfigData();
CfgSave SaveNWServiceConfig();

// TIMESOURCE, TIME_ADJ.
void GetTimeParam(tstTimeConfig* config);
void FillTimeConfigData();
CfgSave SaveTimeConfig();

// TIMESOURCE1..4, BROADCAST1..2, NTP_AUTH and the slave-clock entry.
void GetNTPParam(tstNTPConfig* config);
void GetNTPServerEntry(tstServerEntry* entry, int server);  // server 1..4
void GetNTPBcastEntry(tstBcastEntry* entry, int bcast);     // broadcast 1..2
void GetNTPSlaveClockEntry(tstBcastEntry* entry);
void FillNTPConfigData();
CfgSave SaveNTPConfig();

// REDUNDANT.
void GetStateParam(tstStateConfig* config);
void FillStateConfigData();
CfgSave SaveStateConfig();

// DCF_OUT and DCF1_OUT.
void GetDCF_OUTConfig(tstDCFOutConfig* config);
void FillDCF_OUTConfigData();
CfgSave SaveDCF_OUTConfig();
void GetDCF1_OUTConfig(tstDCF1OutConfig* config);
void FillDCF1_OUTConfigData();
CfgSave SaveDCF1_OUTConfig();

// SINEC.
void GetSinecConfig(tstSinecConfig* config);
void FillSinecConfigData();
CfgSave SaveSinecConfig();

// TZ_SRV.
void GetTZSrvConfig(tstTZSrvConfig* config);
void FillTZSrvConfigData();
CfgSave SaveTZSrvConfig();

// SWITCH. StoreLockState stores the two channel sets of the record and
// writes the file at once.
void GetSwitchConfig(tstSwitchConfig* config);
void FillSwitchConfigData();
CfgSave SaveSwitchConfig();
CfgSave StoreLockState(const tstSwitchConfig* config);

// SERIAL1_LINE, SERIAL2_LINE.
void GetSerial1Config(tstSerialLineConfig* config);
void GetSerial2Config(tstSerialLineConfig* config);
void FillSerial1ConfigData();
void FillSerial2ConfigData();
CfgSave SaveSerial1Config();
CfgSave SaveSerial2Config();

// Clock lines 1 and 2.
void GetLineConfig(tstLineConfig* config, int line);
void FillLineConfigData(int line);
CfgSave SaveLineConfig(int line);
// Saves only the line time (IMP_LineTime) of the line and writes the file.
CfgSave SaveLineTimeToConfig(int line);

// MAIL. Missing addresses: no reply address; the sender is the host name
// (or "orb" when none is set) at the maker's mail domain.
constexpr const char* MAIL_DEFAULT_REPLY = "";
constexpr const char* MAIL_DEFAULT_HOST = "orb";
constexpr const char* MAIL_DEFAULT_DOMAIN = "karutime.local";
void GetMAILConfig(tstMailConfig* config);
void FillMailConfigData();
CfgSave SaveMailConfig();

// SNMP and TRAP.
void GetSNMPConfig(tstSNMPConfig* config);
void FillSNMPConfigData();
CfgSave SaveSNMPConfig();

// Publishes every group in the order TIME, DCF, SERIAL1, SERIAL2, LINE1,
// LINE2, DCF1, SINEC, TZSERVER, SWITCH, RED, GEN, MAIL, SNMP, NTP, NW,
// SERVICE, then the version texts (FillVersionsData), and finally clears the
// system requests (InitSystemConfigData).
void FillConfigData();
// Clears the one-shot system requests in the Shared data area.
void InitSystemConfigData();

// Sets the password of the login users "orb" and "lyr" in the device's
// "/etc/passwd". 0, or -1 when the password file cannot be rewritten.
int SetORBPasswd(const char* password);

// Takes static IPv4 addresses from "IP1:", "SUB1:", "GW1:", "IP2:", "SUB2:",
// "GW2:" lines and marks the NW group changed.
void SetNWConfigfromFile(FILE* stream);
