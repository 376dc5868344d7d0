// orbsim link: the Ethernet cables of eth0 and eth1, pulled or plugged in,
// and what the PHYs report. A device in a network of its own
// (scripts/devnet.sh) loses the carrier as well: the host end of the veth
// pair goes down.
#include <cstdio>

#include "sim/board/device_network.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/board/phy.h"
#include "sim/shell/real_program.h"

namespace orbsim {
namespace {

// "eth0: up      control 0x3100 status 0x782d partner 0x41e1"
int ShowLink(const sim::Board& board, int index) {
  const int cable = sim::GetPhyCable(board, index);
  const int control = sim::ReadPhyRegister(board, index, 0);
  const int status = sim::ReadPhyRegister(board, index, 1);
  const int partner = sim::ReadPhyRegister(board, index, 5);
  if (cable < 0 || control < 0 || status < 0 || partner < 0) {
    std::fprintf(stderr, "orbsim: cannot read the PHY of eth%d\n", index);
    return kFailed;
  }
  std::printf("eth%d: %-6s control 0x%04x status 0x%04x partner 0x%04x%s\n", index,
              (status & 0x0004) != 0 ? "up" : "down", control, status, partner,
              cable == 0 ? " (cable pulled)" : "");
  return kOk;
}

}  // namespace

int Link(const sim::Board& board, const Args& args) {
  if (args.empty()) {
    int result = kOk;
    for (int index = 0; index < sim::kPhyCount; ++index) {
      if (ShowLink(board, index) != kOk) result = kFailed;
    }
    return result;
  }
  const int index = args.size() <= 2 ? sim::PhyIndex(args[0]) : -1;
  if (index < 0) return UsageError("usage: orbsim link [eth0|eth1 [up|down]]");
  if (args.size() == 2) {
    if (args[1] != "up" && args[1] != "down") return UsageError("link state must be up or down");
    if (sim::SetPhyCable(board, index, args[1] == "up") != 0) {
      std::fprintf(stderr, "orbsim: cannot change the link of %s\n", args[0].c_str());
      return kFailed;
    }
    const std::string end = sim::HostEndOf(board, index);
    sim::CommandContext context{board};
    if (!end.empty() && sim::RunRealProgram(context, {"/sbin/ip", "link", "set", end, args[1]}) != 0) {
      std::fprintf(stderr, "orbsim: cannot set %s %s\n", end.c_str(), args[1].c_str());
      return kFailed;
    }
  }
  return ShowLink(board, index);
}

}  // namespace orbsim
