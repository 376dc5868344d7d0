// The device root and the board's logs.
#include "sim/board/board.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "sim/board/board_map.h"
#include "sim/clock/clock_state.h"
#include "sim/world/world.h"

namespace sim {
namespace {

// Device nodes the device shares with the host: opening them under the
// root would only find plain files where a terminal or a sink is meant.
bool SharedWithHost(const std::string& path) {
  static const char* const kShared[] = {"/dev/null", "/dev/zero", "/dev/random",
                                        "/dev/urandom", "/dev/tty", "/dev/ptmx"};
  for (const char* shared : kShared) {
    if (path == shared) return true;
  }
  return path.compare(0, 9, "/dev/pts/") == 0;
}

// "2026-12-12T14:49:00.123Z" of the device clock (of the host while the
// board has no clock yet).
std::string Timestamp(const Board& board) {
  int64_t now = DeviceTimeAtTrue(board, TrueNow());
  time_t secs = static_cast<time_t>(FloorDiv(now, kNsPerSec));
  int64_t millis = (now - static_cast<int64_t>(secs) * kNsPerSec) / 1000000;
  struct tm tm_utc;
  gmtime_r(&secs, &tm_utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm_utc.tm_year + 1900,
                tm_utc.tm_mon + 1, tm_utc.tm_mday, tm_utc.tm_hour, tm_utc.tm_min, tm_utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

// One line, one write: lines of concurrent processes never interleave.
void AppendLine(const Board& board, const char* log, const std::string& text) {
  std::string flat = text;
  for (char& c : flat) {
    if (c == '\n' || c == '\r') c = ' ';  // one entry, one line
  }
  std::string line = Timestamp(board) + " [" + std::to_string(::getpid()) + "] " + flat + "\n";
  int fd = ::open(board.StatePath(log).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace

// The map of a board and its copies, opened at the first use that finds or
// makes the file.
struct Board::StateHandle {
  std::mutex mutex;
  std::atomic<BoardMap*> map{nullptr};  // set once, owned by `owner`
  std::unique_ptr<BoardMap> owner;
};

Board::Board(std::string root) : root_(std::move(root)), state_(std::make_shared<StateHandle>()) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

BoardMap* Board::State(bool create) const {
  BoardMap* map = state_->map.load(std::memory_order_acquire);
  if (map != nullptr) return map;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->owner == nullptr) {
    state_->owner = BoardMap::Open(StatePath(kStateMapFile), create);
    state_->map.store(state_->owner.get(), std::memory_order_release);
  }
  return state_->owner.get();
}

std::string Board::HostPath(const std::string& device_path) const {
  if (SharedWithHost(device_path)) return device_path;
  // A relative path stays relative: the host's working directory of a
  // program of the device lies inside the root (plat::Chdir maps it).
  if (device_path.empty() || device_path[0] != '/') return device_path;
  return root_ + device_path;
}

std::string Board::StatePath(const std::string& name) const {
  return root_ + "/" + kStateDir + "/" + name;
}

void Board::Event(const std::string& text) const { AppendLine(*this, kEventLog, text); }

void Board::Journal(const std::string& command) const { AppendLine(*this, kJournal, command); }

}  // namespace sim
