// orbsim serial: the board's serial ports as the device set them, and the
// null-modem cable between two devices' ports (orbsim serial join).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/orbsim/orbsim_commands.h"
#include "sim/serial/serial_relay.h"
#include "sim/serial/serial_state.h"

namespace orbsim {
namespace {

// Shows the state of the board's three serial ports and joins one port of this board to the same
// port of another device's board by relaying bytes between them. Serial sends "join" to Join,
// shows one port for a single argument, or shows every port in kPorts order when there is none.
// Join reads each board's port state through LiveOtherSide and refuses unless both holders are
// running. It then passes both other-side names to RunSerialRelay, which runs until the time limit
// passes or a SIGTERM or SIGINT sets gStop.
const char* const kPorts[] = {"/dev/ttyAPP3", "/dev/ttyAPP1", "/dev/ttyS0"};
constexpr long long kDefaultJoinSeconds = 3600;

// Set only by OnTerm and read by the relay through the pointer Join passes, hence volatile
// sig_atomic_t.
volatile std::sig_atomic_t gStop = 0;
void OnTerm(int) { gStop = 1; }

// "ttyS0", "/dev/ttyS0" -> "/dev/ttyS0"; empty for no port of the board.
std::string PortOf(const std::string& name) {
  for (const char* port : kPorts) {
    // Accepts either the full path or the short name SerialPortName gives for it.
    if (name == port || name == sim::SerialPortName(port)) return port;
  }
  return "";
}

void ShowPort(const sim::Board& board, const std::string& port) {
  sim::SerialPortState state;
  // A port whose state cannot be read is shown as having no other side.
  if (!sim::ReadSerialState(board, port, &state)) {
    std::printf("port: %s\nother side: none\n", port.c_str());
    return;
  }
  std::printf("%sholder: %s\n", sim::FormatSerialState(state).c_str(),
              sim::SerialHolderAlive(state) ? "running" : "gone");
}

// The live other side of a port, or empty.
std::string LiveOtherSide(const sim::Board& board, const std::string& port) {
  sim::SerialPortState state;
  // A port whose holder is gone counts as not open, so Join never relays to a name left behind by
  // a stopped device.
  if (!sim::ReadSerialState(board, port, &state) || !sim::SerialHolderAlive(state)) return "";
  return state.other;
}

int Join(const sim::Board& board, const Args& args) {
  const char* usage = "usage: orbsim serial join ROOT_B [PORT] [--seconds N]";
  std::string port = "/dev/ttyS0";
  long long seconds = kDefaultJoinSeconds;
  std::string other_root;
  // After "join", "--seconds" takes 1..86400, the first other argument is the other root, and each
  // later one replaces the port.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--seconds") {
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], 1, 86400, &seconds)) return UsageError(usage);
      ++i;
    } else if (other_root.empty()) {
      other_root = args[i];
    } else {
      port = PortOf(args[i]);
      if (port.empty()) return UsageError(usage);
    }
  }
  if (other_root.empty()) return UsageError(usage);
  const sim::Board other(other_root);
  const std::string a = LiveOtherSide(board, port);
  const std::string b = LiveOtherSide(other, port);
  if (a.empty() || b.empty()) {
    // Names this board when its side is missing, otherwise the other root.
    std::fprintf(stderr, "orbsim: %s of %s is not open on a running device\n", port.c_str(),
                 (a.empty() ? board.Root() : other_root).c_str());
    return kFailed;
  }
  // The handlers are installed only after both sides are checked, so an interrupt during the relay
  // ends it and the byte counts are still printed.
  std::signal(SIGTERM, OnTerm);
  std::signal(SIGINT, OnTerm);
  std::printf("joined %s (%s) and %s (%s)\n", a.c_str(), board.Root().c_str(), b.c_str(),
              other_root.c_str());
  // Flushed so the "joined" line shows before the relay blocks, even when stdout is a pipe.
  std::fflush(stdout);
  sim::RelayCounts counts;
  const sim::RelayEnd end = sim::RunSerialRelay(a, b, static_cast<int>(seconds), &gStop, &counts);
  std::printf("ended: %s, bytes %llu to %s, %llu back\n", sim::RelayEndText(end), counts.a_to_b,
              other_root.c_str(), counts.b_to_a);
  // Only kCannotOpen is a failure; any other end returns kOk.
  return end == sim::RelayEnd::kCannotOpen ? kFailed : kOk;
}

}  // namespace

int Serial(const sim::Board& board, const Args& args) {
  if (!args.empty() && args[0] == "join") return Join(board, args);
  // Without "join", at most one argument (a port) is allowed.
  if (args.size() > 1) return UsageError("usage: orbsim serial [PORT] | serial join ROOT_B [PORT]");
  if (args.size() == 1) {
    const std::string port = PortOf(args[0]);
    if (port.empty()) return UsageError("orbsim serial: PORT is ttyAPP3, ttyAPP1 or ttyS0");
    ShowPort(board, port);
    return kOk;
  }
  for (size_t i = 0; i < sizeof(kPorts) / sizeof(kPorts[0]); ++i) {
    if (i > 0) std::printf("\n");
    ShowPort(board, kPorts[i]);
  }
  return kOk;
}

}  // namespace orbsim
