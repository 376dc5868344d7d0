// orbsim sinec: what the simulated SINEC H1 driver was told and the last
// frames it sent and received. orbsim role: the redundancy role the daemon's
// stand-in takes until the redundancy thread exists (board file "role").
#include <cinttypes>
#include <cstdio>
#include <string>

#include "sim/board/board_state.h"
#include "sim/board/sinec_driver.h"
#include "sim/board/sinec_frame.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/root/file_util.h"

namespace orbsim {
namespace {

// Prints what the simulated time-frame driver keeps in its state file, and reads or writes the
// board's role file. Sinec reads SinecState once and derives the enabled mode and the send and
// listen ports from send_mask. It then prints the counters and decodes the last sent and received
// frames with ParseSinecFrame. Role prints /board/role under the board's host path, or replaces it
// with master, slave or none. Ports turns the two low bits of a mask into eth0/eth1 names, or "
// none".
std::string Ports(int32_t mask) {
  std::string text;
  if ((mask & 0x1) != 0) text += " eth0";
  if ((mask & 0x2) != 0) text += " eth1";
  return text.empty() ? " none" : text;
}

// "eth1 from 02:11:22:33:44:55 seq 12 2027-07-15T12:00:00.000Z offset 7200 state 0x808"
void ShowFrame(const char* what, int32_t port, const uint8_t (&frame)[sim::kSinecFrameSize]) {
  sim::SinecTime time;
  // A negative port means no frame was stored; a frame that does not parse is shown the same way.
  if (port < 0 || !sim::ParseSinecFrame(frame, sizeof frame, &time)) {
    std::printf("%s: none\n", what);
    return;
  }
  // Bytes 6..11 of the frame are printed as the sender's address.
  std::printf("%s: eth%d from %02x:%02x:%02x:%02x:%02x:%02x seq %" PRIu32 " %s offset %" PRId32
              " state 0x%" PRIx32 " interval %u\n",
              what, static_cast<int>(port), frame[6], frame[7], frame[8], frame[9], frame[10], frame[11],
              time.sequence, FormatUtc(time.utc_ns / 1000000000, time.utc_ns % 1000000000).c_str(),
              time.offset, static_cast<uint32_t>(time.state_word), static_cast<unsigned>(time.interval));
}

}  // namespace

int Sinec(const sim::Board& board, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim sinec");
  const sim::SinecState state = sim::ReadState<sim::SinecState>(board, sim::SinecState::kFile);
  const int32_t mask = state.send_mask;
  // The low two bits are the send ports, and bits 2..3 add listen-only ports. For example, mask
  // 0x9 gives "master", send on eth0, listen on eth0 eth1. Mask 0x4 gives "slave", send on none,
  // listen on eth0.
  std::printf("enabled: %s, send on%s, listen on%s\n",
              mask == 0 ? "no" : (mask & 0x3) != 0 ? "master" : "slave", Ports(mask & 0x3).c_str(),
              Ports((mask & 0x3) | ((mask >> 2) & 0x3)).c_str());
  std::printf("offset %" PRId32 " s, state word 0x%" PRIx32 ", interval %" PRId32 " s, %s\n", state.offset,
              static_cast<uint32_t>(state.state_word), state.interval,
              state.on_network != 0 ? "on the network" : "state only");
  std::printf("frames sent %" PRIu32 ", received from other stations %" PRIu32 ", %s\n", state.frames_sent,
              state.frames_received, state.received_length != 0 ? "one waits to be read" : "none waiting");
  ShowFrame("last sent", state.last_sent_port, state.last_sent);
  ShowFrame("last received", state.last_received_port, state.last_received);
  return kOk;
}

int Role(const sim::Board& board, const Args& args) {
  const std::string path = board.HostPath("/board/role");
  if (args.empty()) {
    std::string text;
    // A role file that cannot be read is shown as "(not set)".
    if (!sim::ReadWholeFile(path, &text)) text = "(not set)\n";
    std::printf("%s", text.c_str());
    return kOk;
  }
  if (args.size() != 1 || (args[0] != "master" && args[0] != "slave" && args[0] != "none")) {
    return UsageError("usage: orbsim role [master|slave|none]");
  }
  // Written with a trailing newline, so showing it prints a whole line.
  if (!sim::WriteWholeFile(path, args[0] + "\n")) {
    std::fprintf(stderr, "orbsim: cannot write %s\n", path.c_str());
    return kFailed;
  }
  return kOk;
}

}  // namespace orbsim
