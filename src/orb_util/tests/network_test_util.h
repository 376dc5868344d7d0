// Helpers of the network tests: settings records and the board's journal.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/board/board.h"
#include "sim/root/file_util.h"
#include "src/orb_util/network_records.h"

namespace nwtest {

template <size_t N>
void Set(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// The factory settings of one interface: DHCP, no IPv6.
inline void FactoryInterface(tstNWInterface* nw) {
  std::memset(nw, 0, sizeof *nw);
  nw->byDHCP_V4 = 1;
  Set(nw->szIP_V4, "0.0.0.0");
  Set(nw->szMask_V4, "0.0.0.0");
  Set(nw->szGW_V4, "0.0.0.0");
  Set(nw->szDNS_V4, "0.0.0.0");
  Set(nw->szIP1_V6, "0::0");
  nw->byPrefix1_V6 = 64;
  Set(nw->szGW1_V6, "0::0");
  Set(nw->szIP2_V6, "0::0");
  nw->byPrefix2_V6 = 64;
  Set(nw->szGW2_V6, "0::0");
  Set(nw->szDNS_V6, "0::0");
  nw->byLink = 0x80;
}

// eth0 static with IPv4 and IPv6 and autoconfiguration; eth1 with DHCP and
// DHCPv6.
inline tstNWConfig StaticConfig() {
  tstNWConfig config;
  std::memset(&config, 0, sizeof config);
  Set(config.szHostname, "orb1");
  Set(config.szDomain, "example.com");
  tstNWInterface& eth0 = config.astIF[0];
  FactoryInterface(&eth0);
  eth0.byDHCP_V4 = 0;
  Set(eth0.szIP_V4, "192.168.1.20");
  Set(eth0.szMask_V4, "255.255.255.0");
  Set(eth0.szGW_V4, "192.168.1.1");
  Set(eth0.szDNS_V4, "192.168.1.2");
  eth0.byAutoconf = 1;
  Set(eth0.szIP1_V6, "fd00::20");
  Set(eth0.szGW1_V6, "fd00::1");
  Set(eth0.szDNS_V6, "fd00::53");
  tstNWInterface& eth1 = config.astIF[1];
  FactoryInterface(&eth1);
  eth1.byDHCP_V6 = 1;
  return config;
}

constexpr uint8_t kMac[6] = {0x02, 0x4B, 0x7E, 0x00, 0x00, 0x01};

inline std::string Journal(const sim::Board& board) {
  std::string text;
  sim::ReadWholeFile(board.StatePath(sim::kJournal), &text);
  return text;
}

// The journal line of a command ends with "] <command>\n".
inline bool Journaled(const sim::Board& board, const std::string& command) {
  return Journal(board).find("] " + command + "\n") != std::string::npos;
}

// Detached commands run in a grandchild that is left to be adopted; with
// the test process as the subreaper of its descendants they are adopted by
// the test, so that WaitForChildren sees them end.
inline void AdoptDetachedCommands() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Waits until every child of the test (and every adopted grandchild) has
// ended: the detached commands have then reached the journal, and none of
// them can write into a root that the test removes afterwards.
inline void WaitForChildren() {
  for (;;) {
    const pid_t pid = ::waitpid(-1, nullptr, 0);
    if (pid > 0 || (pid < 0 && errno == EINTR)) continue;
    return;  // ECHILD: none left
  }
}

}  // namespace nwtest
