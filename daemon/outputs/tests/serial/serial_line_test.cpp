// The serial lines' machine on the simulated board, stepped in virtual time,
// with the test as the device at the other end of the line.
#include <gtest/gtest.h>

#include "daemon/outputs/tests/serial/serial_fixture.h"

namespace serialtest {
namespace {

constexpr int k9600_7E1 = 0x45;
constexpr int k19200_8N1 = 0x16;

// The second argument of Configure is 0 here and 1 in the tests that send. The line reaches idle
// and stays there even after a command arrives. Both published counters stay at zero: bytes are
// neither written nor read.
TEST_F(SerialLineTest, SerialModeZeroSendsAndReadsNothing) {
  WriteTeleFile("clock.tel", kClockFile);
  Configure(1, 0, Season("Berlin"), 2, k9600_7E1, "clock.tel");
  SetDeviceTime(kSummer);
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  ASSERT_TRUE(StepTo(SER_IDLE));
  Attach();
  SendToDevice("EVRY");
  StepFor(5 * kNs);
  EXPECT_EQ(line_->eState, SER_IDLE);
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(Published().sent, 0u);
  EXPECT_EQ(Published().received, 0u);
}

// The send test checks the port setup first. The published speed, bits, parity and stop bit are
// what the test expects for k9600_7E1.
TEST_F(SerialLineTest, SendsTheLocalTimeOnceASecond) {
  WriteTeleFile("clock.tel", kClockFile);
  Configure(1, 1, Season("Berlin"), 1, k9600_7E1, "clock.tel");
  SetDeviceTime(kSummer, 500 * kMs);  // 12:00:00.5Z, 14:00:00.5 in Berlin
  Begin();
  Attach();
  const sim::SerialPortState line = Published();
  EXPECT_EQ(line.speed, 9600u);
  EXPECT_EQ(line.bits, 7);
  EXPECT_EQ(line.parity, 'E');
  EXPECT_EQ(line.stop, 1);
  EXPECT_FALSE(line.receiver);  // communication mode 1
  // The device starts half a second past the second. So within three and a half seconds of it, the
  // telegrams of seconds 1, 2 and 3 go out, and none for second 0, which had already begun.
  ASSERT_TRUE(StepUntil([&] { return DeviceNs() >= (kSummer + 3) * kNs + 500 * kMs; }, 10 * kNs));
  EXPECT_EQ(Received(), "14:00:01\r\n14:00:02\r\n14:00:03\r\n");
}

TEST_F(SerialLineTest, TelegramTimeIsTheSecondItIsSentIn) {
  // Sent within 10 ms of a second whatever the poll's phase: the telegram
  // carries that second, one telegram per second.
  struct PhaseCase {
    int64_t start_ms;
    const char* expect;
  };
  // Starts 0, 3 and 7 ms into second 10 still send that second's telegram. Starts 250 ms in and
  // later wait for second 11. A start 990 or 996 ms in does not send early for second 10 or 11.
  const PhaseCase kCases[] = {
      {0, "13:00:10\r\n13:00:11\r\n13:00:12\r\n"},  {3, "13:00:10\r\n13:00:11\r\n13:00:12\r\n"},
      {7, "13:00:10\r\n13:00:11\r\n13:00:12\r\n"},  {250, "13:00:11\r\n13:00:12\r\n"},
      {990, "13:00:11\r\n13:00:12\r\n"},              {996, "13:00:11\r\n13:00:12\r\n"},
  };
  WriteTeleFile("clock.tel", kClockFile);
  Configure(1, 1, Season("Berlin"), 1, k19200_8N1, "clock.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  Begin();
  Attach();
  for (const PhaseCase& c : kCases) {
    SCOPED_TRACE(c.start_ms);
    // Each case moves the clock back to second 10 at its own phase. The machine is re-entered at
    // its poll so that cases do not inherit one another's timing.
    SetDeviceTime(kWinter + 10, c.start_ms * kMs);  // 13:00:10 in Berlin
    ASSERT_TRUE(StepTo(SER_POLL));
    // Drops whatever was sent before this case's poll, so the expectation sees only telegrams of
    // seconds 10 to 12.
    Received();
    ASSERT_TRUE(StepUntil([&] { return DeviceNs() >= (kWinter + 12) * kNs + 500 * kMs; }, 10 * kNs));
    EXPECT_EQ(Received(), c.expect);
  }
}

struct SeasonCase {
  const char* name;
  const char* zone;
  int64_t at;
  const char* sai;
};

class SerialSeasonTest : public SerialLineTest, public ::testing::WithParamInterface<SeasonCase> {};

TEST_P(SerialSeasonTest, SeasonFlagsOfTheOffset) {
  const SeasonCase& c = GetParam();
  // One variable, SAI, printed as one digit after S. From the cases: zero offset gives 2, London
  // in summer gives 1, Berlin in winter gives 0.
  WriteTeleFile("sai.tel", "!TEL\n!TS!\"S%d1\\n\"\n!TV!SAI\n!TI!s\n!EE\n");
  const int season = Season(c.zone);
  // A negative season means no entry of that name was found.
  ASSERT_GE(season, 0) << c.zone;
  Configure(2, 1, season, 1, k19200_8N1, "sai.tel");
  SetDeviceTime(c.at, 500 * kMs);
  Begin();
  Attach();
  // Half a second into the run the first whole second has passed, so exactly one telegram is
  // expected.
  ASSERT_TRUE(StepUntil([&] { return DeviceNs() >= (c.at + 1) * kNs + 500 * kMs; }, 5 * kNs));
  EXPECT_EQ(Received(), std::string("S") + c.sai + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, SerialSeasonTest,
    ::testing::Values(SeasonCase{"UtcIsZeroOffset", "UTC", kSummer, "2"},
                      SeasonCase{"LondonWinterIsZeroOffset", "London", kWinter, "2"},
                      SeasonCase{"LondonSummer", "London", kSummer, "1"},
                      SeasonCase{"BerlinWinter", "Berlin", kWinter, "0"}),
    [](const ::testing::TestParamInfo<SeasonCase>& info) { return std::string(info.param.name); });

// In com mode 3 both pins are low while the machine polls. They are high from the write until the
// send window closes.
TEST_F(SerialLineTest, ComMode3TurnsThePinsAroundForEachTelegram) {
  WriteTeleFile("clock.tel", kClockFile);
  Configure(1, 1, Season("Berlin"), 3, k19200_8N1, "clock.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  Begin();
  Attach();
  EXPECT_EQ(Pin(kGpioSerial1Tx), 0);
  EXPECT_EQ(Pin(kGpioSerial1Rx), 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Up to the write: the pins stay low while the line only polls.
    while (line_->eState != SER_SENT) {
      EXPECT_EQ(Pin(kGpioSerial1Tx), 0);
      Step();
    }
    EXPECT_EQ(Pin(kGpioSerial1Tx), 1);
    EXPECT_EQ(Pin(kGpioSerial1Rx), 1);
    // One telegram of the clock file is ten bytes: eight of HH:MM:SS and CR LF.
    EXPECT_EQ(Received().size(), 10u);
    // Until the send window has closed the pins stay high; the step that
    // finds it closed waits 30 ms before it turns them low.
    int64_t before = 0;
    while (line_->eState == SER_SENT) {
      EXPECT_EQ(Pin(kGpioSerial1Tx), 1);
      before = DeviceNs();
      Step();
    }
    EXPECT_EQ(Pin(kGpioSerial1Tx), 0);
    EXPECT_EQ(Pin(kGpioSerial1Rx), 0);
    EXPECT_GE(DeviceNs() - before, 30 * kMs);
  }
}

struct PortModeCase {
  uint8_t com_mode;
  int receive;
  int tx;
  int rx;
};

TEST_F(SerialLineTest, PortModePinsPerCommunicationMode) {
  // Each row is com mode, the receive flag, and the tx and rx pin levels expected. Only mode 3
  // depends on the flag: 1,1 when not receiving and 0,0 when receiving. Mode 4 raises both pins;
  // modes 0 to 2 raise only tx.
  const PortModeCase kCases[] = {
      {0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {2, 0, 1, 0},
      {2, 1, 1, 0}, {3, 0, 1, 1}, {3, 1, 0, 0}, {4, 0, 1, 1}, {4, 1, 1, 1},
  };
  for (uint8_t line : {1, 2}) {
    const uint8_t tx = line == 1 ? kGpioSerial1Tx : kGpioSerial2Tx;
    const uint8_t rx = line == 1 ? kGpioSerial1Rx : kGpioSerial2Rx;
    const uint8_t other_tx = line == 1 ? kGpioSerial2Tx : kGpioSerial1Tx;
    // The other line's tx is read once before its cases. Every call for this line must leave it as
    // it was.
    const int other_before = Pin(other_tx);
    for (const PortModeCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << "line " << int(line) << " mode " << int(c.com_mode) << " receive "
                                      << c.receive);
      ASSERT_EQ(SetPortMode(c.com_mode, c.receive, line), 0);
      EXPECT_EQ(Pin(tx), c.tx);
      EXPECT_EQ(Pin(rx), c.rx);
      EXPECT_EQ(Pin(other_tx), other_before);  // the other line's pins stay
    }
  }
  EXPECT_EQ(SetPortMode(1, 0, 3), -1);
}

// In com mode 1 the machine still drains its input, so nothing waits on the port. The bytes are
// not kept in nRecv, and STOP does not change the send mode.
TEST_F(SerialLineTest, ComMode1ReadsAndDropsWhatArrives) {
  WriteTeleFile("clock.tel", kClockFile);
  Configure(1, 1, Season("Berlin"), 1, k19200_8N1, "clock.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  Begin();
  Attach();
  SendToDevice("STOP");
  StepFor(2 * kNs);
  EXPECT_EQ(sim::SerialBytesWaiting(board(), "/dev/ttyAPP3"), 0);  // taken off the line
  EXPECT_EQ(line_->tele.SendMode(), TELE_SEND_DEFAULT);             // and not evaluated
  EXPECT_EQ(line_->nRecv, 0u);
  EXPECT_NE(Received().find("\r\n"), std::string::npos);  // still sending
}

TEST_F(SerialLineTest, CommandTextSwitchesTheSendMode) {
  // Without interval rules nothing is due until the command to send every
  // second arrives; the stop command ends it.
  WriteTeleFile("cmd.tel",
                "!TEL\n!TS!\"%d2:%d2:%d2\\n\"\n!TV!STD,MIN,SEK\n!CS!2!4!\"STOP\"\n!CS!5!4!\"EVRY\"\n!EE\n");
  Configure(2, 1, Season("Berlin"), 2, k19200_8N1, "cmd.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  Begin();
  Attach();
  StepFor(2 * kNs);
  EXPECT_EQ(Received(), "");
  SendToDevice("EVRY");
  // Sending starts only once the machine has evaluated EVRY. The three seconds measured next begin
  // there.
  ASSERT_TRUE(StepUntil([&] { return line_->tele.SendMode() == TELE_SEND_EVERY_SECOND; }, kNs));
  StepFor(3 * kNs);
  const std::string sent = Received();
  // Three seconds at one ten-byte telegram a second. The bounds 20 to 40 allow two to four
  // telegrams, depending on where the steps fall against the seconds.
  EXPECT_GE(sent.size(), 20u) << sent;
  EXPECT_LE(sent.size(), 40u) << sent;
  SendToDevice("STOP");
  ASSERT_TRUE(StepUntil([&] { return line_->tele.SendMode() == TELE_SEND_STOP; }, 2 * kNs));
  // A telegram may still go out between STOP arriving and its evaluation. This drain removes it so
  // the silence checked below is the stopped mode's.
  Received();
  StepFor(3 * kNs);
  EXPECT_EQ(Received(), "");
}

TEST_F(SerialLineTest, ALongReceptionKeepsItsFirstThousandBytes) {
  WriteTeleFile("cmd.tel", "!TEL\n!TS!\"%d2\\n\"\n!TV!SEK\n!CS!5!4!\"EVRY\"\n!EE\n");
  Configure(1, 1, Season("Berlin"), 2, k19200_8N1, "cmd.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  Begin();
  Attach();
  std::string long_text;
  // 1500 bytes cycling A to Z, so the kept part can be told from any other slice.
  for (int i = 0; i < 1500; ++i) long_text += static_cast<char>('A' + i % 26);
  SendToDevice(long_text);
  ASSERT_TRUE(StepTo(SER_EVALUATE, kNs));
  // The reception stops at SERIAL_RECV_MAX. The comparison below with the first 1000 bytes ties
  // that limit to 1000.
  ASSERT_EQ(line_->nRecv, SERIAL_RECV_MAX);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line_->abyRecv), line_->nRecv), long_text.substr(0, 1000));
  EXPECT_EQ(sim::SerialBytesWaiting(board(), "/dev/ttyAPP3"), 0);  // the rest read and dropped
  // The step after evaluation empties the buffer before the next reception.
  Step();
  EXPECT_EQ(line_->nRecv, 0u);
  // The next reception starts clean: the command is understood.
  SendToDevice("EVRY");
  ASSERT_TRUE(StepUntil([&] { return line_->tele.SendMode() == TELE_SEND_EVERY_SECOND; }, kNs));
}

struct FileCase {
  const char* name;
  uint8_t line;
  // With nullptr nothing is written, so the load fails on the missing file.
  const char* file;      // nullptr: no file of that name
  // The log text expected; BadLine3 adds the number of the failing file line.
  const char* log;
  int file_alarm;
};

class SerialFileTest : public SerialLineTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SerialFileTest, FileThatDoesNotLoadKeepsTheLineSilentWithItsAlarm) {
  const FileCase& c = GetParam();
  if (c.file != nullptr) WriteTeleFile("bad.tel", c.file);
  Configure(c.line, 1, Season("Berlin"), 2, k19200_8N1, "bad.tel");
  SetDeviceTime(kWinter, 500 * kMs);
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  // The machine is already in SER_WAIT before the far end attaches. So the failed load happens
  // without any device on the line.
  ASSERT_TRUE(StepTo(SER_WAIT));
  Attach();
  StepFor(3 * kNs);
  EXPECT_EQ(line_->eState, SER_WAIT);
  EXPECT_TRUE(Alarm(c.file_alarm));
  // Only the alarm of the configured line is raised; the other line's alarm stays clear.
  EXPECT_FALSE(Alarm(c.file_alarm == ALARM_SERIAL1_FILE ? ALARM_SERIAL2_FILE : ALARM_SERIAL1_FILE));
  EXPECT_TRUE(Logged(c.log));
  EXPECT_EQ(Received(), "");
  // A change of the configuration clears the alarm and starts over.
  RaiseConfigChanged(c.line == 1 ? CFG_CHANGED_SERIAL1 : CFG_CHANGED_SERIAL2);
  ASSERT_TRUE(StepTo(SER_START));
  EXPECT_FALSE(Alarm(c.file_alarm));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SerialFileTest,
    ::testing::Values(FileCase{"MissingLine1", 1, nullptr, "P_SerialLine : File format error", ALARM_SERIAL1_FILE},
                      FileCase{"NoEndLine2", 2, "!TEL\n!TS!\"x\"\n", "P_SerialLine : File format error",
                               ALARM_SERIAL2_FILE},
                      FileCase{"BadLine3", 1, "!TEL\n;\n!XX!1!\n!EE\n", "P_SerialLine : File format error line 3",
                               ALARM_SERIAL1_FILE}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(SerialLineTest, EntryWithoutOffsetRaisesTheOffsetAlarm) {
  WriteTeleFile("clock.tel", kClockFile);
  for (uint8_t line : {1, 2}) {
    SCOPED_TRACE(int(line));
    line_.reset();
    Reset();
    Configure(line, 1, 99, 1, k19200_8N1, "clock.tel");  // entry 99 is empty
    SetDeviceTime(kWinter, 500 * kMs);
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
    ASSERT_TRUE(StepTo(SER_WAIT));
    StepFor(2 * kNs);
    EXPECT_EQ(line_->eState, SER_WAIT);
    EXPECT_TRUE(Alarm(line == 1 ? ALARM_SERIAL1_OFFSET : ALARM_SERIAL2_OFFSET));
    EXPECT_FALSE(Alarm(line == 1 ? ALARM_SERIAL2_OFFSET : ALARM_SERIAL1_OFFSET));
    // This round's port is closed before the next round replaces the machine.
    plat::Close(line_->nFd);
    line_->nFd = -1;
  }
}

struct RoundCase {
  int64_t sec;
  int64_t usec;
  int32_t corr_ms;
  int64_t expect;
};

TEST(SerialTelegramTimeTest, RoundsToTheNearestSecondAfterTheCorrection) {
  // The expected second is the time minus the correction in ms, rounded, with an exact half
  // rounding down. For example, 1000.42 s with -90 ms gives 1000.51 s, hence 1001. And 0 s with
  // 995 ms gives -0.995 s, hence -1.
  const RoundCase kCases[] = {
      {1000, 0, 0, 1000},       {1000, 500000, 0, 1000},  {1000, 500001, 0, 1001},
      {1000, 999999, 0, 1001},  {1000, 400000, -90, 1000}, {1000, 420000, -90, 1001},
      {1000, 100000, 995, 999}, {1000, 0, 995, 999},      {1000, 600000, 100, 1000},
      {0, 0, 995, -1},
  };
  for (const RoundCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.sec << "." << c.usec << " corr " << c.corr_ms);
    timeval now{};
    now.tv_sec = static_cast<time_t>(c.sec);
    now.tv_usec = static_cast<suseconds_t>(c.usec);
    const timeval tv = SerialTelegramTime(now, c.corr_ms);
    EXPECT_EQ(tv.tv_sec, c.expect);
    EXPECT_EQ(tv.tv_usec, 0);
  }
}

}  // namespace
}  // namespace serialtest
