// The board's serial ports as pseudo-terminals: the published other side,
// the line settings seen there and in the published rows, the bytes both
// ways.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "sim/serial/serial_ports.h"
#include "sim/serial/serial_state.h"
#include "sim/testing/sim_root.h"

namespace {

// port_ is the device's descriptor, opened through the platform layer. other_ is the host end of
// the pseudo-terminal, opened directly. A value of -1 means the descriptor is not open, and
// TearDown then skips it.
class SerialPortsTest : public sim::SimRootTest {
 protected:
  void TearDown() override {
    // Each descriptor is closed through the layer that opened it: port_ through plat::Close and
    // other_ through ::close. The ports are released only after both are closed.
    for (int fd : {port_, other_}) {
      if (fd >= 0) (fd == port_ ? plat::Close(fd) : ::close(fd));
    }
    sim::ReleaseSerialPorts(board());
    sim::SimRootTest::TearDown();
  }

  // Opens the port as the daemon does and attaches to its other side.
  void Attach(const char* port) {
    port_ = plat::Open(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port_, 0);
    // The other side is read from the published state only after the port has been opened, because
    // opening the port is what publishes it.
    ASSERT_TRUE(sim::ReadSerialState(board(), port, &state_));
    other_ = ::open(state_.other.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other_, 0) << state_.other;
  }

  // CLOCAL is always added and CREAD is never added here. A cflag without CREAD therefore turns
  // the receiver off, as ReceiverOffDropsWhatArrives relies on.
  void SetLine(tcflag_t cflag, speed_t speed) {
    struct termios tio {};
    tio.c_iflag = IGNPAR;
    tio.c_cflag = cflag | CLOCAL;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    ASSERT_EQ(plat::Ioctl(port_, TCSETS, &tio), 0);
  }

  sim::SerialPortState Published(const char* port) {
    sim::SerialPortState state;
    EXPECT_TRUE(sim::ReadSerialState(board(), port, &state));
    return state;
  }

  // What has reached a descriptor (waits a little for it to arrive).
  static std::string Drain(int fd, bool through_platform) {
    std::string got;
    char buf[256];
    for (int idle = 0; idle < 3;) {
      ssize_t n = through_platform ? plat::Read(fd, buf, sizeof(buf)) : ::read(fd, buf, sizeof(buf));
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        idle = 0;
      } else {
        ++idle;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 20);  // time to arrive, not a timing check
      }
    }
    return got;
  }

  int port_ = -1;
  int other_ = -1;
  sim::SerialPortState state_;
};

// For each port, the published row names /dev/pts/..., this process as pid and a live holder. The
// link at SerialPtyLinkPath points at the same pty, and closing and reopening the port keeps that
// pty.
TEST_F(SerialPortsTest, OtherSideIsPublishedAndStaysAcrossReopens) {
  for (const char* port : {"/dev/ttyAPP3", "/dev/ttyAPP1", "/dev/ttyS0"}) {
    SCOPED_TRACE(port);
    const int fd = plat::Open(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    sim::SerialPortState first = Published(port);
    EXPECT_EQ(first.port, port);
    EXPECT_EQ(first.other.compare(0, 9, "/dev/pts/"), 0) << first.other;
    EXPECT_EQ(first.pid, ::getpid());
    EXPECT_TRUE(sim::SerialHolderAlive(first));
    char target[PATH_MAX] = {};
    // readlink does not add a terminating NUL; the zeroed buffer and the size - 1 limit leave the
    // last byte as one.
    ASSERT_GT(::readlink(sim::SerialPtyLinkPath(board(), port).c_str(), target, sizeof(target) - 1), 0);
    EXPECT_EQ(first.other, target);
    ASSERT_EQ(plat::Close(fd), 0);
    const int again = plat::Open(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    EXPECT_EQ(Published(port).other, first.other);
    ASSERT_EQ(plat::Close(again), 0);
  }
  // Each port its own pty.
  EXPECT_NE(Published("/dev/ttyAPP3").other, Published("/dev/ttyAPP1").other);
}

// cflag and speed are what the device sets. The other fields are the rows expected to be published
// for them, with receiver following CREAD.
struct LineCase {
  const char* name;
  tcflag_t cflag;
  speed_t speed;
  uint32_t baud;
  uint8_t bits;
  char parity;
  uint8_t stop;
  bool receiver;
};

// Only the 38400 case leaves out CREAD, so it is the only one that expects the receiver to be off.
const LineCase kLineCases[] = {
    {"9600 7E1", CS7 | PARENB | CREAD, B9600, 9600, 7, 'E', 1, true},
    {"19200 8N1", CS8 | CREAD, B19200, 19200, 8, 'N', 1, true},
    {"38400 8O2 no receiver", CS8 | PARENB | PARODD | CSTOPB, B38400, 38400, 8, 'O', 2, false},
    {"300 7N2", CS7 | CSTOPB | CREAD, B300, 300, 7, 'N', 2, true},
};

TEST_F(SerialPortsTest, LineSettingsReachTheOtherSideAndTheRows) {
  ASSERT_NO_FATAL_FAILURE(Attach("/dev/ttyAPP3"));
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    SetLine(c.cflag, c.speed);
    struct termios other {};
    ASSERT_EQ(tcgetattr(other_, &other), 0);
    EXPECT_EQ(cfgetospeed(&other), c.speed);
    // The other side is checked only for speed and stop bits. Size and parity are checked on the
    // device's read-back and in the published rows.
    EXPECT_EQ((other.c_cflag & CSTOPB) != 0, c.stop == 2);
    // The device reads back what it set, parity and size included.
    struct termios back {};
    ASSERT_EQ(plat::Ioctl(port_, TCGETS, &back), 0);
    // The mask drops CLOCAL, which SetLine adds, so the result can equal c.cflag. For example,
    // CS7|PARENB|CREAD|CLOCAL masked gives CS7|PARENB|CREAD.
    EXPECT_EQ(back.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CREAD), c.cflag);
    const sim::SerialPortState rows = Published("/dev/ttyAPP3");
    EXPECT_EQ(rows.speed, c.baud);
    EXPECT_EQ(rows.bits, c.bits);
    EXPECT_EQ(rows.parity, c.parity);
    EXPECT_EQ(rows.stop, c.stop);
    EXPECT_EQ(rows.receiver, c.receiver);
  }
}

// With CS8 the bytes 0xFE and 0x80 pass through unchanged. The counters then read sent = 13 (the
// length of out) and received = 6.
TEST_F(SerialPortsTest, BytesBothWaysAndCounted) {
  ASSERT_NO_FATAL_FAILURE(Attach("/dev/ttyS0"));
  SetLine(CS8 | CREAD, B19200);
  const std::string out = "\xFE\x01 status \x80\xFE\x02";
  ASSERT_EQ(plat::Write(port_, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  EXPECT_EQ(Drain(other_, false), out);
  ASSERT_EQ(::write(other_, "answer", 6), 6);
  EXPECT_EQ(Drain(port_, true), "answer");
  const sim::SerialPortState rows = Published("/dev/ttyS0");
  EXPECT_EQ(rows.sent, out.size());
  EXPECT_EQ(rows.received, 6u);
}

// With seven data bits the top bit is cleared in both directions: 0xC1 becomes 0x41, and 0xE1
// becomes 0x61.
TEST_F(SerialPortsTest, SevenBitsClearTheEighthBitBothWays) {
  ASSERT_NO_FATAL_FAILURE(Attach("/dev/ttyAPP1"));
  SetLine(CS7 | PARENB | CREAD, B9600);
  ASSERT_EQ(plat::Write(port_, "\xC1\x42", 2), 2);
  EXPECT_EQ(Drain(other_, false), "\x41\x42");
  ASSERT_EQ(::write(other_, "\xE1", 1), 1);
  EXPECT_EQ(Drain(port_, true), "\x61");
}

// Without CREAD, arriving bytes are dropped, not held back. Once the receiver is turned on, only
// "kept" comes through, and "lost" was never counted as received.
TEST_F(SerialPortsTest, ReceiverOffDropsWhatArrives) {
  ASSERT_NO_FATAL_FAILURE(Attach("/dev/ttyAPP3"));
  SetLine(CS8, B9600);
  ASSERT_EQ(::write(other_, "lost", 4), 4);
  EXPECT_EQ(Drain(port_, true), "");
  EXPECT_EQ(Published("/dev/ttyAPP3").received, 0u);
  SetLine(CS8 | CREAD, B9600);
  ASSERT_EQ(::write(other_, "kept", 4), 4);
  EXPECT_EQ(Drain(port_, true), "kept");
}

// No other side is ever opened. All 400 writes of 100 bytes each must still return their full
// length, and sent must reach 400 × 100 = 40000.
TEST_F(SerialPortsTest, SendingWithNobodyAttachedNeverBlocks) {
  port_ = plat::Open("/dev/ttyAPP3", O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(port_, 0);
  SetLine(CS8 | CREAD, B9600);
  const std::string telegram(100, 'T');
  for (int i = 0; i < 400; ++i) {  // 40 kB: ten times a pty's queue
    ASSERT_EQ(plat::Write(port_, telegram.data(), telegram.size()), 100) << i;
  }
  EXPECT_EQ(Published("/dev/ttyAPP3").sent, 40000u);
}

TEST_F(SerialPortsTest, OtherSideSeesTheEndWhenThePortsAreReleased) {
  ASSERT_NO_FATAL_FAILURE(Attach("/dev/ttyS0"));
  ASSERT_EQ(plat::Close(port_), 0);
  port_ = -1;
  sim::ReleaseSerialPorts(board());
  char c;
  // errno is reset so that a stale value cannot appear in the failure message when read returns 0.
  errno = 0;
  const ssize_t n = ::read(other_, &c, 1);
  // After the ports are released, the host end sees a hang-up: read returns end of file, or fails
  // with EIO.
  EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n << " " << std::strerror(errno);
}

// Format followed by Parse and Format again must give identical rows. sent is 12000000000, beyond
// 32 bits, so the counter has to survive as a 64-bit value.
TEST(SerialStateTest, RowsRoundTripAndMalformedRowsAreRefused) {
  sim::SerialPortState state;
  state.port = "/dev/ttyAPP3";
  state.other = "/dev/pts/7";
  state.pid = 1234;
  state.speed = 9600;
  state.bits = 7;
  state.parity = 'E';
  state.stop = 2;
  state.receiver = false;
  state.sent = 4000000000ULL * 3;
  state.received = 5;
  const std::string rows = sim::FormatSerialState(state);
  sim::SerialPortState back;
  ASSERT_TRUE(sim::ParseSerialState(rows, &back));
  EXPECT_EQ(sim::FormatSerialState(back), rows);
  EXPECT_EQ(back.sent, 12000000000ULL);

  struct Bad {
    const char* from;
    const char* to;
  };
  // Each case swaps one piece of the formatted rows: a bad value, a missing colon, or an empty
  // replacement that removes the pid row entirely. Every such text must be refused.
  const Bad kBad[] = {{"speed: 9600", "speed: fast"}, {"parity: even", "parity: mark"},
                      {"receiver: off", "receiver: maybe"}, {"pid: 1234\n", ""},
                      {"bits: 7", "bits 7"}};
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.from);
    std::string text = rows;
    // Each from string has to appear in rows, or find returns npos and replace throws
    // std::out_of_range.
    text.replace(text.find(bad.from), std::strlen(bad.from), bad.to);
    EXPECT_FALSE(sim::ParseSerialState(text, &back));
  }
}

}  // namespace
