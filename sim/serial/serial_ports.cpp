// The board's serial ports as pseudo-terminals.
#include "sim/serial/serial_ports.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "sim/serial/serial_state.h"

namespace sim {

namespace {

// The device paths IsSerialPortPath accepts. Each gets one pty per root, made on its first open.
const char* const kSerialPorts[] = {"/dev/ttyAPP3", "/dev/ttyAPP1", "/dev/ttyS0"};

// The kernel's termios: the requests read and write only this much of the
// caller's structure (the C library's is longer).
constexpr size_t kKernelCcs = 19;
// Bytes copied by TCGETS and TCSETS: every field before c_cc plus 19 control characters.
constexpr size_t kKernelTermiosSize = offsetof(struct termios, c_cc) + kKernelCcs;

struct SpeedBaud {
  speed_t speed;
  uint32_t baud;
};
constexpr SpeedBaud kSpeeds[] = {{B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},
                                 {B150, 150},     {B200, 200},     {B300, 300},     {B600, 600},
                                 {B1200, 1200},   {B1800, 1800},   {B2400, 2400},   {B4800, 4800},
                                 {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},
                                 {B115200, 115200}};

// Only the output speed counts. A speed missing from kSpeeds, such as B230400, gives 0.
uint32_t BaudOf(const struct termios& tio) {
  const speed_t speed = cfgetospeed(&tio);
  for (const SpeedBaud& entry : kSpeeds) {
    if (entry.speed == speed) return entry.baud;
  }
  return 0;
}

// One port's pty, held for the process's life.
struct Pty {
  // The device side: each open port works on a dup of this.
  int master = -1;
  // Kept open for the pty's life. Send flushes its input queue, and its name is published as
  // state.other.
  int slave = -1;
  SerialPortState state;
  struct termios settings {};  // as the device set them
  bool seven_bits = false;
};

// The mutex guards the map and every Pty's settings, state and seven_bits.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Pty>> ptys;  // by root + port
};

Registry& Ports() {
  static Registry* registry = new Registry();  // used until the process ends
  return *registry;
}

void Publish(const Board& board, const Pty& pty, bool link) { PublishSerialState(board, pty.state, link); }

std::shared_ptr<Pty> MakePty(const Board& board, const std::string& port, int* error) {
  auto pty = std::make_shared<Pty>();
  if (openpty(&pty->master, &pty->slave, nullptr, nullptr, nullptr) != 0) {
    *error = errno;
    return nullptr;
  }
  ::fcntl(pty->master, F_SETFD, FD_CLOEXEC);
  ::fcntl(pty->slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(pty->master, F_SETFL, O_NONBLOCK);
  ::fcntl(pty->slave, F_SETFL, O_NONBLOCK);
  // Raw from the start: no echo of the device's bytes back to it before it
  // sets its line.
  struct termios tio {};
  tcgetattr(pty->slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(pty->slave, TCSANOW, &tio);
  pty->settings = tio;
  char name[64] = {};
  // On failure both ends are closed, and OpenSerialPort erases the empty map slot.
  if (ptsname_r(pty->master, name, sizeof(name)) != 0) {
    *error = errno;
    ::close(pty->master);
    ::close(pty->slave);
    return nullptr;
  }
  pty->state.port = port;
  pty->state.other = name;
  pty->state.pid = ::getpid();
  pty->state.speed = 0;
  // link is true only here, when the pty is first published. Later updates pass false.
  Publish(board, *pty, true);
  return pty;
}

class SerialPort : public Device {
 public:
  SerialPort(const Board& board, std::shared_ptr<Pty> pty, int fd)
      : board_(board), pty_(std::move(pty)), fd_(fd) {}
  ~SerialPort() override { ::close(fd_); }

  ssize_t Read(void* buf, size_t n) override {
    // The read happens outside the lock. With CREAD clear the bytes have already left the pty and
    // are dropped.
    ssize_t got = ::read(fd_, buf, n);
    if (got <= 0) return got;
    std::lock_guard<std::mutex> lock(Ports().mutex);
    if ((pty_->settings.c_cflag & CREAD) == 0) {
      errno = EAGAIN;  // the receiver is off: nothing arrives
      return -1;
    }
    // In 7-bit mode 0xC1 arrives as 0x41.
    if (pty_->seven_bits) ClearEighthBits(buf, static_cast<size_t>(got));
    pty_->state.received += static_cast<uint64_t>(got);
    Publish(board_, *pty_, false);
    return got;
  }

  ssize_t Write(const void* buf, size_t n) override {
    std::string bytes(static_cast<const char*>(buf), n);
    bool seven_bits;
    {
      std::lock_guard<std::mutex> lock(Ports().mutex);
      seven_bits = pty_->seven_bits;
    }
    if (seven_bits) ClearEighthBits(&bytes[0], bytes.size());
    const ssize_t put = Send(bytes);
    if (put > 0) {
      std::lock_guard<std::mutex> lock(Ports().mutex);
      pty_->state.sent += static_cast<uint64_t>(put);
      Publish(board_, *pty_, false);
    }
    return put;
  }

  int Ioctl(unsigned long request, uintptr_t arg) override {
    switch (request) {
      case TCGETS: {
        std::lock_guard<std::mutex> lock(Ports().mutex);
        // Returns the stored settings, not the pty's current ones.
        std::memcpy(reinterpret_cast<void*>(arg), &pty_->settings, kKernelTermiosSize);
        return 0;
      }
      case TCSETS:
      case TCSETSW:
      case TCSETSF: {
        // Applied to the real pty first, and stored only when that succeeds.
        if (::ioctl(fd_, request, arg) != 0) return -1;
        std::lock_guard<std::mutex> lock(Ports().mutex);
        std::memcpy(&pty_->settings, reinterpret_cast<const void*>(arg), kKernelTermiosSize);
        Remember(pty_->settings);
        Publish(board_, *pty_, false);
        return 0;
      }
      case TCFLSH:
        return ::ioctl(fd_, request, arg);
      default:
        errno = ENOTTY;
        return -1;
    }
  }

 private:
  static void ClearEighthBits(void* buf, size_t n) {
    auto* bytes = static_cast<unsigned char*>(buf);
    for (size_t i = 0; i < n; ++i) bytes[i] &= 0x7F;
  }

  // The line takes every byte: when nobody takes them off the other side and
  // the pty's queue is full, the oldest there are lost.
  ssize_t Send(const std::string& bytes) {
    // Up to 64 rounds. After each round that leaves bytes unsent, the slave's input queue is
    // flushed to make room. An error other than EAGAIN returns the count so far, or -1 if none was
    // sent. After the last round the partial count is returned.
    size_t done = 0;
    for (int round = 0; done < bytes.size() && round < kSendRounds; ++round) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put > 0) done += static_cast<size_t>(put);
      else if (put < 0 && errno != EAGAIN) return done > 0 ? static_cast<ssize_t>(done) : -1;
      if (done < bytes.size()) tcflush(pty_->slave, TCIFLUSH);
    }
    return static_cast<ssize_t>(done);
  }
  static constexpr int kSendRounds = 64;

  // The settings as the published rows show them.
  void Remember(const struct termios& tio) {
    SerialPortState& state = pty_->state;
    state.speed = BaudOf(tio);
    const tcflag_t size = tio.c_cflag & CSIZE;
    // CS7 with PARENB and PARODD gives 7 bits and 'O' parity, and switches Read and Write to 7-bit
    // masking.
    state.bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    state.parity = (tio.c_cflag & PARENB) == 0 ? 'N' : (tio.c_cflag & PARODD) != 0 ? 'O' : 'E';
    state.stop = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    state.receiver = (tio.c_cflag & CREAD) != 0;
    pty_->seven_bits = state.bits == 7;
  }

  Board board_;
  std::shared_ptr<Pty> pty_;
  int fd_;
};

}  // namespace

bool IsSerialPortPath(const std::string& device_path) {
  for (const char* port : kSerialPorts) {
    if (device_path == port) return true;
  }
  return false;
}

std::unique_ptr<Device> OpenSerialPort(const Board& board, const std::string& device_path,
                                       int* error) {
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // operator[] inserts an empty slot. If creating the pty fails, the slot is erased, so the next
  // open tries again.
  std::shared_ptr<Pty>& pty = registry.ptys[board.Root() + device_path];
  if (!pty) pty = MakePty(board, device_path, error);
  if (!pty) {
    registry.ptys.erase(board.Root() + device_path);
    return nullptr;
  }
  // Each open gets its own copy of the master, closed by ~SerialPort. The pty outlives it.
  const int fd = ::fcntl(pty->master, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  return std::make_unique<SerialPort>(board, pty, fd);
}

int SerialBytesWaiting(const Board& board, const std::string& device_path) {
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.ptys.find(board.Root() + device_path);
  int waiting = 0;
  // Counts the bytes queued for the device to read. A port never opened in this process gives -1.
  if (found == registry.ptys.end() || ::ioctl(found->second->master, FIONREAD, &waiting) != 0) return -1;
  return waiting;
}

void ReleaseSerialPorts(const Board& board) {
  Registry& registry = Ports();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (auto it = registry.ptys.begin(); it != registry.ptys.end();) {
    // Keys are the root followed by a device path starting with "/". Root "/a" therefore matches
    // "/a/dev/ttyS0" but not "/ab/dev/ttyS0".
    if (it->first.compare(0, board.Root().size() + 1, board.Root() + "/") == 0) {
      ::close(it->second->master);
      ::close(it->second->slave);
      // SerialPorts still open keep the Pty through their shared_ptr, and they keep their own
      // descriptors.
      it->second->master = it->second->slave = -1;
      it = registry.ptys.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sim
