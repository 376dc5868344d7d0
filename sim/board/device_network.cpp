// The network namespace of a simulated device.
#include "sim/board/device_network.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "sim/root/file_util.h"

namespace sim {
namespace {

// A file of the root's network state without its line end; "" when missing.
std::string StateText(const Board& board, const char* name) {
  std::string text;
  // Trailing newlines and spaces are stripped so that values written by a shell compare equal to
  // readlink output and generated names.
  if (!ReadWholeFile(board.Root() + "/" + kNetStateDir + "/" + name, &text)) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string NetNamespaceOf(const std::string& pid) {
  char text[64];
  // readlink does not add a terminator, so one byte is kept spare and the length comes from n.
  // Failure (-1) or an empty link gives "". A link longer than 63 bytes is cut short.
  const ssize_t n = ::readlink(("/proc/" + pid + "/ns/net").c_str(), text, sizeof text - 1);
  if (n <= 0) return "";
  return std::string(text, static_cast<size_t>(n));
}

bool NetworkNamespaceRequested() {
  const char* value = std::getenv("ORB_NET");
  return value != nullptr && std::strcmp(value, "ns") == 0;
}

std::string HostEndOf(const Board& board, int index) {
  const std::string pid = StateText(board, "holder.pid");
  const std::string device = StateText(board, "netns");
  // The pid must be all digits, so it always names a numbered /proc entry and never "self". The
  // namespace counts as alive only while that holder's namespace still matches the recorded one.
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || device.empty() ||
      NetNamespaceOf(pid) != device) {
    return "";
  }
  const std::string number = StateText(board, "number");
  const std::string end = "orb" + number + std::to_string(index);
  // The list is wrapped in newlines so that only whole lines match: with number "3" and index 1
  // the end "orb31" is found in "orb30\norb31" but not in "orb310".
  const std::string ends = "\n" + StateText(board, "ends") + "\n";
  return !number.empty() && ends.find("\n" + end + "\n") != std::string::npos ? end : "";
}

bool InDeviceNetwork(const Board& board) {
  if (!NetworkNamespaceRequested()) return false;
  const std::string own = NetNamespaceOf("self");
  const std::string device = StateText(board, "netns");
  const std::string host = StateText(board, "hostns");
  // The first process's namespace, where it may be read, is the host's too.
  const std::string first = NetNamespaceOf("1");
  return !own.empty() && !host.empty() && own == device && own != host && own != first;
}

}  // namespace sim
