/*
 * Emulates the kernel's sysfs GPIO files with plain files under the board's host root.
 * OpenGpioDevice parses a device path into a pin and a kind. Read-only opens go to a watched file;
 * other opens get a GpioDevice, whose Write takes the first word of the data and routes it to
 * export, direction or value handling. ExportPin and LayoutGpio create pin files from the
 * BoardGpioPins table, GetGpio and SetGpioLevel work on value files from the board side, and a
 * level of 1 on the FPGA reset line also resets the FPGA registers.
 */
#include "sim/board/gpio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "sim/board/fpga.h"
#include "sim/board/watched_file.h"
#include "sim/root/file_util.h"

namespace sim {

namespace {

const char kGpioDir[] = "/sys/class/gpio";
const char kExportPath[] = "/sys/class/gpio/export";

std::string PinPath(int pin, const char* file) {
  return std::string(kGpioDir) + "/gpio" + std::to_string(pin) + "/" + file;
}

std::string ReadSmallFile(const std::string& host_path) {
  std::string content;
  // A file that cannot be read gives an empty string, which GetGpio turns into -1 and WriteValue
  // treats as not an input.
  return ReadWatchedFile(host_path, &content) ? content : std::string();
}

// The first word of a sysfs write ("high\n" -> "high").
std::string FirstWord(const void* buf, size_t n) {
  std::string text(static_cast<const char*>(buf), n);
  size_t begin = text.find_first_not_of(" \t\n");
  if (begin == std::string::npos) return std::string();
  // NUL counts as a separator too, so a buffer holding "1\0" yields "1"; an all-blank buffer
  // yields an empty word, which no handler accepts.
  size_t end = text.find_first_of(std::string(" \t\n\0", 4), begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

const GpioPin* FindPin(int pin) {
  for (const GpioPin& p : BoardGpioPins()) {
    if (p.number == pin) return &p;
  }
  return nullptr;
}

// Creates the files of an exported pin; what exists already stays.
bool ExportPin(const Board& board, int pin) {
  // A pin missing from the table is exported as an input at level 0.
  const GpioPin* known = FindPin(pin);
  MakeDirs(board.HostPath(std::string(kGpioDir) + "/gpio" + std::to_string(pin)));
  std::string direction = board.HostPath(PinPath(pin, "direction"));
  std::string value = board.HostPath(PinPath(pin, "value"));
  bool ok = true;
  if (!Exists(direction)) ok = WriteFileAtomic(direction, known && known->output ? "out\n" : "in\n");
  // The trailing && ok keeps an earlier direction failure in the result while still creating the
  // value file.
  if (!Exists(value)) ok = WriteFileAtomic(value, known && known->level ? "1\n" : "0\n") && ok;
  return ok;
}

// A value file changes in place: only its first byte differs, so a reader
// never sees it empty or half written.
bool SetValueFile(const Board& board, int pin, int level) {
  return WriteWatchedFile(board.HostPath(PinPath(pin, "value")), level ? "1\n" : "0\n");
}

class GpioDevice : public Device {
 public:
  enum class Kind { kExport, kDirection, kValue };

  GpioDevice(const Board& board, Kind kind, int pin, std::string host_path)
      : board_(board), kind_(kind), pin_(pin), host_path_(std::move(host_path)) {}

  // Each read fetches the file afresh and continues at the offset left by earlier reads on this
  // device, so a read after the whole content returns 0, the end of the file.
  ssize_t Read(void* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string content;
    if (!ReadWatchedFile(host_path_, &content)) return -1;
    if (offset_ >= content.size()) return 0;
    size_t count = std::min(n, content.size() - offset_);
    std::memcpy(buf, content.data() + offset_, count);
    offset_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t Write(const void* buf, size_t n) override {
    std::string word = FirstWord(buf, n);
    bool ok = false;
    switch (kind_) {
      case Kind::kExport:
        ok = WriteExport(word);
        break;
      case Kind::kDirection:
        ok = WriteDirection(word);
        break;
      case Kind::kValue:
        ok = WriteValue(word);
        break;
    }
    // Success reports all n bytes as taken, though only the first word is used.
    return ok ? static_cast<ssize_t>(n) : -1;
  }

 private:
  bool WriteExport(const std::string& word) {
    char* end = nullptr;
    long pin = std::strtol(word.c_str(), &end, 10);
    // Trailing text such as "12x" and pins outside 0..1023 are rejected before any file is made.
    if (word.empty() || *end != '\0' || pin < 0 || pin > 1023) {
      errno = EINVAL;
      return false;
    }
    if (!ExportPin(board_, static_cast<int>(pin))) {
      errno = EIO;
      return false;
    }
    return true;
  }

  bool WriteDirection(const std::string& word) {
    const char* direction = "out\n";
    int level = -1;  // -1: the level stays
    if (word == "in") {
      direction = "in\n";
    } else if (word == "out" || word == "low") {
      level = 0;
    } else if (word == "high") {
      level = 1;
    } else {
      errno = EINVAL;
      return false;
    }
    // The level is written before the direction file, so a reader that sees the new direction
    // already sees the new level.
    if (level >= 0 && !SetLevel(level)) return false;
    if (!WriteFileAtomic(host_path_, direction)) {
      errno = EIO;
      return false;
    }
    return true;
  }

  bool WriteValue(const std::string& word) {
    // compare(0, 2, "in") matches the stored "in\n"; an unreadable direction file does not match
    // and the write goes ahead.
    if (ReadSmallFile(board_.HostPath(PinPath(pin_, "direction"))).compare(0, 2, "in") == 0) {
      errno = EPERM;  // the kernel refuses to drive an input
      return false;
    }
    char* end = nullptr;
    long level = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0') {
      errno = EINVAL;
      return false;
    }
    // Any nonzero number drives the line high, so "5" gives level 1, while "1x" fails with EINVAL.
    return SetLevel(level != 0 ? 1 : 0);
  }

  bool SetLevel(int level) {
    if (!SetValueFile(board_, pin_, level)) {
      errno = EIO;
      return false;
    }
    // The FPGA reset line: while it is raised the FPGA's logic is reset, its
    // configuration stays.
    if (pin_ == kGpioFpgaReset && level == 1) ResetFpgaRegisters(board_);
    return true;
  }

  Board board_;
  Kind kind_;
  int pin_;
  std::string host_path_;
  std::mutex mutex_;  // the read position
  size_t offset_ = 0;
};

}  // namespace

const std::vector<GpioPin>& BoardGpioPins() {
  // Each entry gives the number, output and power-on level, in the field order of GpioPin.
  static const std::vector<GpioPin> pins = {
      {74, true, 0},   {116, true, 0},  {32, true, 1},   {67, false, 0}, {58, false, 1},
      {57, false, 1},  {56, false, 1},  {59, false, 1},  {83, true, 1},  {84, true, 1},
      {80, false, 1},  {69, true, 0},   {70, true, 0},   {71, true, 1},  {104, true, 0},
      {73, false, 1},  {105, true, 1},  {111, true, 1},  {110, true, 0}, {103, true, 1},
      {102, true, 0},  {126, false, 0}, {23, false, 1},  {40, true, 0},  {41, true, 0},
  };
  return pins;
}

int LayoutGpio(const Board& board) {
  MakeDirs(board.HostPath(kGpioDir));
  std::string export_path = board.HostPath(kExportPath);
  // An existing export file is left as it is; a missing one is created empty.
  if (!Exists(export_path) && !WriteFileAtomic(export_path, "")) return -1;
  for (const GpioPin& pin : BoardGpioPins()) {
    // The first pin that fails ends the layout with -1; pins exported before it stay.
    if (!ExportPin(board, pin.number)) return -1;
  }
  return 0;
}

int GetGpio(const Board& board, int pin) {
  std::string value = ReadSmallFile(board.HostPath(PinPath(pin, "value")));
  if (value.empty()) return -1;
  return value[0] == '1' ? 1 : 0;
}

int SetGpioLevel(const Board& board, int pin, int level) {
  std::string direction = board.HostPath(PinPath(pin, "direction"));
  // An existing direction is kept, so driving an output from here changes only its level.
  if (!Exists(direction)) {
    MakeDirs(board.HostPath(std::string(kGpioDir) + "/gpio" + std::to_string(pin)));
    if (!WriteFileAtomic(direction, "in\n")) return -1;
  }
  return SetValueFile(board, pin, level) ? 0 : -1;
}

std::unique_ptr<Device> OpenGpioDevice(const Board& board, const std::string& device_path,
                                       int flags, int* error) {
  *error = 0;
  // "/sys/class/gpio/export", "/sys/class/gpio/gpioN/direction" or ".../value"
  const std::string_view path(device_path);
  const std::string_view prefix = "/sys/class/gpio/";
  if (path.substr(0, prefix.size()) != prefix) return nullptr;
  GpioDevice::Kind kind;
  int pin = -1;
  if (path == kExportPath) {
    kind = GpioDevice::Kind::kExport;
  } else {
    std::string_view rest = path.substr(prefix.size());
    if (rest.substr(0, 4) != "gpio") return nullptr;
    size_t slash = rest.find('/');
    // A slash at 4 means no digits and one beyond 8 means more than four, so "gpio12345/value" is
    // turned away; after that, only digits may remain in the number.
    if (slash == std::string_view::npos || slash == 4 || slash > 8) return nullptr;
    std::string_view number = rest.substr(4, slash - 4);
    if (number.find_first_not_of("0123456789") != std::string_view::npos) return nullptr;
    std::string_view file = rest.substr(slash + 1);
    if (file == "direction") {
      kind = GpioDevice::Kind::kDirection;
    } else if (file == "value") {
      kind = GpioDevice::Kind::kValue;
    } else {
      return nullptr;
    }
    pin = 0;
    // At most four digits reach this loop, so the pin number cannot overflow.
    for (char digit : number) pin = pin * 10 + (digit - '0');
  }
  std::string host_path = board.HostPath(device_path);
  // Reads of a line's files take what this process knows of them.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    // Opening export read-only gives nullptr with error still 0.
    return kind == GpioDevice::Kind::kExport ? nullptr : OpenWatchedFile(host_path, error);
  }
  // A write open needs the file to exist, so opening the value file of an unexported pin gives
  // ENOENT.
  if (!WatchedFileExists(host_path)) {
    *error = ENOENT;
    return nullptr;
  }
  return std::make_unique<GpioDevice>(board, kind, pin, host_path);
}

}  // namespace sim
