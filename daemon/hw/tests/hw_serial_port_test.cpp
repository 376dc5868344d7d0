// The serial ports' line formats, checked on a real pseudo-terminal: the
// settings made on the port side are read back on the other side. A pty
// carries speed, stop bits, the raw flags and the read counts; it always
// reports 8 data bits, no parity and the receiver on, so those come from the
// format itself.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "daemon/hw/serial_port.h"
#include "daemon/hw/tests/hw_fixture.h"

namespace {

// Fixture giving each test a fresh pseudo-terminal pair: port_ is handed to the serial functions
// as the port, and other_ is used to read the applied settings back and to feed bytes in.
class HwSerialPortTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    // Null name, termios and window size leave the pty at its defaults, and a failing openpty
    // stops SetUp before any test uses a -1 descriptor.
    ASSERT_EQ(openpty(&port_, &other_, nullptr, nullptr, nullptr), 0);
    // As a port is opened: reads return at once.
    ASSERT_EQ(fcntl(port_, F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    ::close(port_);
    ::close(other_);
    sim::SimRootTest::TearDown();
  }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only sit in functions
  // returning void; on failure the zeroed termios is returned.
  struct termios OtherSide() const {
    struct termios tio {};
    EXPECT_EQ(tcgetattr(other_, &tio), 0);
    return tio;
  }
  // The bytes the other side sent reach the port.
  void SendFromOtherSide(const std::string& text) {
    ASSERT_EQ(::write(other_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // tcdrain waits until everything written on other_ has been sent, so a read on port_ right
    // after this call sees the bytes.
    tcdrain(other_);
  }
  // Both stay -1 until SetUp opens the pair.
  int port_ = -1;
  int other_ = -1;
};

// One row per UART_Mode/ComMode pair: the format SerialFormatOfUartMode should return; only speed
// and two_stop can also be checked on the pty.
struct UartModeCase {
  uint8_t uart_mode;
  uint8_t com_mode;
  speed_t speed;
  uint8_t bits;
  eSerialParity parity;
  bool two_stop;
  bool receiver;
};

// The last two rows expect B300 with 7 data bits and no parity for the combinations their comments
// name.
const UartModeCase kUartModeCases[] = {
    {0x00, 0, B300, 7, eSerialParity::kNone, false, false},
    {0x01, 1, B600, 7, eSerialParity::kNone, false, false},
    {0x02, 2, B1200, 7, eSerialParity::kNone, false, true},
    {0x03, 3, B2400, 7, eSerialParity::kNone, false, true},
    {0x04, 4, B4800, 7, eSerialParity::kNone, false, false},
    {0x45, 1, B9600, 7, eSerialParity::kEven, false, false},  // 9600 7E1
    {0x16, 2, B19200, 8, eSerialParity::kNone, false, true},  // 19200 8N1
    {0xB7, 3, B38400, 8, eSerialParity::kOdd, true, true},    // 38400 8O2
    {0xC8, 2, B300, 7, eSerialParity::kNone, false, true},    // code 8, parity 11
    {0x2F, 5, B300, 7, eSerialParity::kNone, true, false},    // code 15
};

TEST_F(HwSerialPortTest, UartModeSetsTheLineFormat) {
  for (const UartModeCase& c : kUartModeCases) {
    // Names the row in hex so a failure inside the loop shows which pair broke.
    SCOPED_TRACE(testing::Message() << "UART_Mode 0x" << std::hex << int(c.uart_mode) << " ComMode "
                                    << int(c.com_mode));
    const tstSerialFormat format = SerialFormatOfUartMode(c.uart_mode, c.com_mode);
    EXPECT_EQ(format.speed, c.speed);
    EXPECT_EQ(format.data_bits, c.bits);
    EXPECT_EQ(format.parity, c.parity);
    EXPECT_EQ(format.two_stop, c.two_stop);
    EXPECT_EQ(format.receiver, c.receiver);

    // The same pair applied to the port must give the format's speed both ways and its stop bits,
    // c_iflag exactly IGNPAR, no output or local flags, and VMIN = VTIME = 0 so reads return at
    // once.
    ASSERT_EQ(SetSerial(port_, c.uart_mode, c.com_mode), 0);
    const struct termios tio = OtherSide();
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ(tio.c_iflag, static_cast<tcflag_t>(IGNPAR));
    EXPECT_EQ(tio.c_oflag, 0u);
    EXPECT_EQ(tio.c_lflag, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
  }
}

struct BaudCase {
  int baud;
  speed_t speed;
};

// Each listed speed maps to its B constant; every other value, including 115200, 0, -1, 57600 and
// 19201, falls back to B300.
const BaudCase kBaudCases[] = {{600, B600},     {1200, B1200},   {2400, B2400}, {4800, B4800},
                               {9600, B9600},   {19200, B19200}, {38400, B38400},
                               {300, B300},     {115200, B300},  {0, B300},     {-1, B300},
                               {57600, B300},   {19201, B300}};

TEST_F(HwSerialPortTest, RedundancyBaudTable) {
  for (const BaudCase& c : kBaudCases) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(SerialSpeedOfBaud(c.baud), c.speed);
    ASSERT_EQ(SetSerial(port_, c.baud, 8, 0, 1), 0);
    const struct termios tio = OtherSide();
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
  }
}

// Setting 2 stop bits and then 1 shows that CSTOPB is cleared again, not left over from the
// earlier call.
TEST_F(HwSerialPortTest, RedundancyStopBitsAndRawLine) {
  ASSERT_EQ(SetSerial(port_, 19200, 8, 0, 2), 0);
  struct termios tio = OtherSide();
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(tio.c_lflag, 0u);
  EXPECT_EQ(tio.c_iflag, static_cast<tcflag_t>(IGNPAR));
  ASSERT_EQ(SetSerial(port_, 19200, 8, 0, 1), 0);
  tio = OtherSide();
  EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
}

// "stale" arrives before the second SetSerial and is gone afterwards, so applying settings
// discards pending input; an empty port reads as 0 rather than -1.
TEST_F(HwSerialPortTest, SettingDiscardsPendingInputAndReadsReturnAtOnce) {
  ASSERT_EQ(SetSerial(port_, 19200, 8, 0, 1), 0);
  // Twice the read limit, so bytes written past the limit would still land inside buf where they
  // can be checked.
  uint8_t buf[2 * kSerialReadMax];
  EXPECT_EQ(ReadSerialData(port_, buf), 0);  // nothing there: silent 0
  SendFromOtherSide("stale");
  ASSERT_EQ(SetSerial(port_, 19200, 8, 0, 1), 0);
  EXPECT_EQ(ReadSerialData(port_, buf), 0);
  SendFromOtherSide("fresh\r\n");
  EXPECT_EQ(ReadSerialData(port_, buf), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 7), "fresh\r\n");
}

// 150 bytes take two reads, 100 then 50; buf[100] staying 0 shows the first read wrote no more
// than 100 bytes.
TEST_F(HwSerialPortTest, ReadTakesAtMostOneHundredBytes) {
  ASSERT_EQ(SetSerial(port_, 19200, 8, 0, 1), 0);
  SendFromOtherSide(std::string(150, 'x'));
  uint8_t buf[2 * kSerialReadMax];
  std::memset(buf, 0, sizeof(buf));
  EXPECT_EQ(ReadSerialData(port_, buf), 100);
  EXPECT_EQ(buf[100], 0);  // nothing written past the hundred
  EXPECT_EQ(ReadSerialData(port_, buf), 50);
}

TEST_F(HwSerialPortTest, ReadErrorIsReportedAndLogged) {
  uint8_t buf[kSerialReadMax];
  // A duplicate closed at once is a descriptor number that is no longer open, so the read fails
  // with an error other than "no new data".
  const int fd = ::dup(port_);
  ::close(fd);
  EXPECT_EQ(ReadSerialData(fd, buf), -1);
  EXPECT_TRUE(hwtest::FileHolds(HostPath("/var/log/orb.log"),
                                "ReadSerialData: error while read, except for no new data"));
}

TEST_F(HwSerialPortTest, OpenFailsForAMissingPort) {
  // The failure message only has to contain "OpenSerial:" somewhere on stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenSerial("/dev/ttyNothere"), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("OpenSerial:"), std::string::npos);
}

}  // namespace
