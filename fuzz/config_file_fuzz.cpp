// Fuzz target of the configuration file: arbitrary content of
// "/etc/orb7710.conf" opened as the configuration ini and every group's
// settings decoded from it, as the daemon does at start and after a restore.
#include <cstdint>

#include "daemon/config/config_file.h"
#include "daemon/config/configuration.h"
#include "daemon/core/feature_set.h"
#include "fuzz/fuzz_root.h"

namespace {

// Calls each group's getter once on the loaded ini so that every decoder runs over the same fuzzed
// content. The results are dropped, and the run only watches for crashes and sanitizer reports.
void DecodeEveryGroup() {
  tstGenConfig gen;
  GetGenParam(&gen);
  tstNWConfig nw;
  GetNWConfig(&nw);
  tstNWServices services;
  GetNWServiceConfig(&services);
  tstTimeConfig time;
  GetTimeParam(&time);
  tstNTPConfig ntp;
  GetNTPParam(&ntp);
  // The server entries are asked for by the numbers 1 to 4, and the broadcast entries and the
  // lines below by 1 to 2; these are the indices the getters receive.
  for (int server = 1; server <= 4; ++server) {
    tstServerEntry entry;
    GetNTPServerEntry(&entry, server);
  }
  for (int bcast = 1; bcast <= 2; ++bcast) {
    tstBcastEntry entry;
    GetNTPBcastEntry(&entry, bcast);
  }
  tstBcastEntry slave;
  GetNTPSlaveClockEntry(&slave);
  tstStateConfig state;
  GetStateParam(&state);
  tstDCFOutConfig dcf;
  GetDCF_OUTConfig(&dcf);
  tstDCF1OutConfig dcf1;
  GetDCF1_OUTConfig(&dcf1);
  tstSinecConfig sinec;
  GetSinecConfig(&sinec);
  tstTZSrvConfig tzsrv;
  GetTZSrvConfig(&tzsrv);
  tstSwitchConfig switching;
  GetSwitchConfig(&switching);
  tstSerialLineConfig serial;
  // One struct serves both serial lines, so the second call overwrites the first result, which is
  // never read.
  GetSerial1Config(&serial);
  GetSerial2Config(&serial);
  for (int line = 1; line <= 2; ++line) {
    tstLineConfig config;
    GetLineConfig(&config, line);
  }
  tstMailConfig mail;
  GetMAILConfig(&mail);
  tstSNMPConfig snmp;
  GetSNMPConfig(&snmp);
}

}  // namespace

// Lays the simulated root out once, before any input, and fixes lProdORBFeatureSet for every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  return 0;
}

// Each input replaces the configuration file under the root. Decoding runs only when
// OpenConfigFile returns 0, but CloseConfigFile is called in both cases. Trimming the logs keeps a
// long run from filling the disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDeviceFile(ORB_CONFIG_FILE, data, size);
  if (OpenConfigFile() == 0) DecodeEveryGroup();
  CloseConfigFile();
  fuzz::TrimDeviceLogs();
  return 0;
}
