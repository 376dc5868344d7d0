// The published state of the board's serial ports.
#include "sim/serial/serial_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "sim/root/file_util.h"

namespace sim {

namespace {

// Holds the folder name under the board's state path; every port's state file and pty link live
// directly inside it.
constexpr const char* kSerialDir = "serial";

// Any character other than 'E' or 'O' is written as "none", so a stray parity value publishes as
// "none" and parses back as 'N'.
const char* ParityName(char parity) {
  return parity == 'E' ? "even" : parity == 'O' ? "odd" : "none";
}

// Accepts only the three lower-case words ParityName writes; any other text leaves *parity
// untouched and makes ParseSerialState reject the whole file.
bool ParityOfName(const std::string& name, char* parity) {
  if (name == "none") *parity = 'N';
  else if (name == "even") *parity = 'E';
  else if (name == "odd") *parity = 'O';
  else return false;
  return true;
}

// Only unsigned decimal digits pass, so "", "-1", "+5" and " 7" are all rejected before strtoull
// sees them.
bool ToNumber(const std::string& text, uint64_t* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

std::string SerialPortName(const std::string& port) {
  const size_t slash = port.rfind('/');
  // With no slash the whole text is the name; a path ending in '/' yields an empty name.
  return slash == std::string::npos ? port : port.substr(slash + 1);
}

std::string SerialStatePath(const Board& board, const std::string& port) {
  // Two ports whose node names match, such as "/dev/ttyS0" and "/tmp/ttyS0", map to the same state
  // file.
  return board.StatePath(std::string(kSerialDir) + "/" + SerialPortName(port));
}

std::string SerialPtyLinkPath(const Board& board, const std::string& port) {
  // The link sits beside the state file, for example "<state>/serial/ttyAPP3.pty" next to
  // "<state>/serial/ttyAPP3".
  return SerialStatePath(board, port) + ".pty";
}

std::string FormatSerialState(const SerialPortState& state) {
  std::ostringstream out;
  // Every row written here is required by ParseSerialState. bits and stop are cast to int so a
  // uint8_t prints as "8" rather than as a raw character.
  out << "port: " << state.port << "\n"
      << "other side: " << state.other << "\n"
      << "pid: " << state.pid << "\n"
      << "speed: " << state.speed << "\n"
      << "bits: " << static_cast<int>(state.bits) << "\n"
      << "parity: " << ParityName(state.parity) << "\n"
      << "stop bits: " << static_cast<int>(state.stop) << "\n"
      << "receiver: " << (state.receiver ? "on" : "off") << "\n"
      << "bytes sent: " << state.sent << "\n"
      << "bytes received: " << state.received << "\n";
  return out.str();
}

bool ParseSerialState(const std::string& text, SerialPortState* state) {
  std::map<std::string, std::string> rows;
  std::istringstream in(text);
  std::string line;
  // Each line is split at its first ": ", so a value may itself contain ": ". A line without one,
  // even an empty line, fails the whole parse. A repeated key keeps its last value, and unknown
  // keys are ignored.
  while (std::getline(in, line)) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) return false;
    rows[line.substr(0, colon)] = line.substr(colon + 2);
  }
  const char* const keys[] = {"port", "other side", "pid", "speed", "bits", "parity",
                              "stop bits", "receiver", "bytes sent", "bytes received"};
  // All ten keys must be present; a file missing any one of them, such as "bytes received", is
  // rejected.
  for (const char* key : keys) {
    if (rows.find(key) == rows.end()) return false;
  }
  // The result is built in a local copy and assigned only at the end, so *state is unchanged
  // whenever the parse fails.
  SerialPortState parsed;
  uint64_t pid = 0, speed = 0, bits = 0, stop = 0;
  if (!ToNumber(rows["pid"], &pid) || !ToNumber(rows["speed"], &speed) ||
      !ToNumber(rows["bits"], &bits) || !ToNumber(rows["stop bits"], &stop) ||
      !ToNumber(rows["bytes sent"], &parsed.sent) ||
      !ToNumber(rows["bytes received"], &parsed.received) ||
      !ParityOfName(rows["parity"], &parsed.parity)) {
    return false;
  }
  if (rows["receiver"] != "on" && rows["receiver"] != "off") return false;
  parsed.port = rows["port"];
  parsed.other = rows["other side"];
  parsed.pid = static_cast<pid_t>(pid);
  parsed.speed = static_cast<uint32_t>(speed);
  parsed.bits = static_cast<uint8_t>(bits);
  parsed.stop = static_cast<uint8_t>(stop);
  parsed.receiver = rows["receiver"] == "on";
  *state = parsed;
  return true;
}

bool PublishSerialState(const Board& board, const SerialPortState& state, bool link) {
  const std::string path = SerialStatePath(board, state.port);
  // The serial folder is created on the first publish; if it cannot be made, neither the link nor
  // the state file is written.
  if (!MakeDirs(DirName(path))) return false;
  if (link) {
    // A new link beside the old one, renamed over it.
    const std::string link_path = SerialPtyLinkPath(board, state.port);
    const std::string temp = link_path + ".new";
    ::unlink(temp.c_str());
    if (::symlink(state.other.c_str(), temp.c_str()) != 0) return false;
    if (::rename(temp.c_str(), link_path.c_str()) != 0) return false;
  }
  // The state file is written only after the link succeeds; a link failure leaves the previous
  // rows in place.
  return WriteFileAtomic(path, FormatSerialState(state));
}

bool ReadSerialState(const Board& board, const std::string& port, SerialPortState* state) {
  std::string text;
  // An unreadable file and malformed rows both give false, so a caller cannot tell them apart.
  return ReadWholeFile(SerialStatePath(board, port), &text) && ParseSerialState(text, state);
}

bool SerialHolderAlive(const SerialPortState& state) {
  // The host's process table: the holder is a process of this device, but
  // it is only looked at, never signalled.
  struct stat st;
  // A pid of 0 or below counts as dead. Otherwise only the existence of /proc/<pid> is checked, so
  // any process now holding that pid counts as the holder.
  return state.pid > 0 && ::stat(("/proc/" + std::to_string(state.pid)).c_str(), &st) == 0;
}

}  // namespace sim
