// The alarm message queues: order, count (number minus one), clearing, the
// limit of a full queue, the message filled from an alarm edge, and one
// writer with one reader at once.
#include "daemon/core/alarm_fifo.h"

#include <gtest/gtest.h>

#include <thread>

#include "daemon/core/tests/control_fixture.h"

namespace {

timeval At(time_t seconds, suseconds_t micro) {
  timeval tv{};
  tv.tv_sec = seconds;
  tv.tv_usec = micro;
  return tv;
}

// The queue waits on the device clock, so every test runs on a board.
class AlarmFifo : public ctltest::ControlTest {};

tAlarmMSG* Message(int n) {
  tAlarmMSG* msg = NewAlarmMSG();
  msg->byAlarmNbr = static_cast<uint8_t>(n);
  return msg;
}

TEST_F(AlarmFifo, CountIsNumberOfMessagesLessOne) {
  tAlarmMSGFifo fifo;
  InitMsgFifo(&fifo);
  EXPECT_FALSE(CheckAlarmMSG(&fifo));
  EXPECT_EQ(GetAlarmMsgNbr(&fifo), 0);
  EXPECT_EQ(ReadAlarmMSG(&fifo), nullptr);

  const int expected[] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(WriteAlarmMSG(&fifo, Message(10 + i)), 0);
    EXPECT_TRUE(CheckAlarmMSG(&fifo));
    EXPECT_EQ(GetAlarmMsgNbr(&fifo), expected[i]);
  }
  for (int i = 0; i < 3; ++i) {
    tAlarmMSG* msg = ReadAlarmMSG(&fifo);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->byAlarmNbr, 10 + i);
    FreeAlarmMSG(msg);
  }
  EXPECT_FALSE(CheckAlarmMSG(&fifo));
  // The emptied queue takes new messages at its head again.
  ASSERT_EQ(WriteAlarmMSG(&fifo, Message(5)), 0);
  tAlarmMSG* msg = ReadAlarmMSG(&fifo);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->byAlarmNbr, 5);
  FreeAlarmMSG(msg);
}

TEST_F(AlarmFifo, ClearFreesEverything) {
  tAlarmMSGFifo fifo;
  InitMsgFifo(&fifo);
  for (int i = 0; i < 5; ++i) WriteAlarmMSG(&fifo, Message(i));
  ClearAlarmMSG(&fifo);
  EXPECT_FALSE(CheckAlarmMSG(&fifo));
  EXPECT_EQ(ReadAlarmMSG(&fifo), nullptr);
  EXPECT_EQ(fifo.byBusy.load(), 0);
}

// A reader that has stopped (or an alarm input that chatters) cannot make a
// queue grow: it keeps the newest messages, and the overflow is logged once
// until the queue has had room again.
TEST_F(AlarmFifo, FullQueueDropsItsOldestMessagesAndLogsOncePerOverflow) {
  const struct {
    tAlarmMSGFifo* fifo;
    const char* line;
  } cases[] = {
      {&stAlarmInfoMail, "ERROR: WriteAlarmMSG: mail queue full, oldest dropped"},
      {&stAlarmInfoTrap, "ERROR: WriteAlarmMSG: trap queue full, oldest dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(WriteAlarmMSG(c.fifo, Message(i)), 0);
    EXPECT_EQ(GetAlarmMsgNbr(c.fifo), ALARM_MSG_FIFO_MAX - 1);
    EXPECT_EQ(ctltest::CountOf(Log(), c.line), 1);

    tAlarmMSG* oldest = ReadAlarmMSG(c.fifo);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->byAlarmNbr, 60 - ALARM_MSG_FIFO_MAX);
    FreeAlarmMSG(oldest);
    ASSERT_EQ(WriteAlarmMSG(c.fifo, Message(60)), 0);  // fills the room
    EXPECT_EQ(ctltest::CountOf(Log(), c.line), 1);
    ASSERT_EQ(WriteAlarmMSG(c.fifo, Message(61)), 0);  // a new overflow
    EXPECT_EQ(ctltest::CountOf(Log(), c.line), 2);

    int expected = 61 - ALARM_MSG_FIFO_MAX + 1;
    int count = 0;
    while (tAlarmMSG* msg = ReadAlarmMSG(c.fifo)) {
      EXPECT_EQ(msg->byAlarmNbr, expected++);
      FreeAlarmMSG(msg);
      ++count;
    }
    EXPECT_EQ(count, ALARM_MSG_FIFO_MAX);
    EXPECT_EQ(expected, 62);
  }
}

TEST_F(AlarmFifo, ClearEndsTheOverflow) {
  tAlarmMSGFifo fifo("mail");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i <= ALARM_MSG_FIFO_MAX; ++i) ASSERT_EQ(WriteAlarmMSG(&fifo, Message(i)), 0);
    ClearAlarmMSG(&fifo);
    EXPECT_EQ(GetAlarmMsgNbr(&fifo), 0);
  }
  EXPECT_EQ(ctltest::CountOf(Log(), "WriteAlarmMSG: mail queue full"), 2);
}

TEST_F(AlarmFifo, WriterAndReaderAtOnceKeepEveryMessageInOrder) {
  tAlarmMSGFifo fifo;
  InitMsgFifo(&fifo);
  constexpr int kMessages = 2000;
  std::thread writer([&fifo] {
    for (int i = 0; i < kMessages; ++i) {
      // Every message must arrive: the writer waits while the queue is full.
      while (GetAlarmMsgNbr(&fifo) >= ALARM_MSG_FIFO_MAX - 1) std::this_thread::yield();
      tAlarmMSG* msg = NewAlarmMSG();
      msg->ulSeconds = static_cast<uint32_t>(i);
      WriteAlarmMSG(&fifo, msg);
    }
  });
  int received = 0;
  bool in_order = true;
  while (received < kMessages) {
    tAlarmMSG* msg = ReadAlarmMSG(&fifo);
    if (msg == nullptr) {
      std::this_thread::yield();
      continue;
    }
    in_order = in_order && msg->ulSeconds == static_cast<uint32_t>(received);
    ++received;
    FreeAlarmMSG(msg);
  }
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_FALSE(CheckAlarmMSG(&fifo));
}

TEST_F(AlarmFifo, MessageCarriesNameNumberStateAndTime) {
  ASSERT_TRUE(InitMenuTables(1));  // German
  tAlarmMSGFifo fifo;
  InitMsgFifo(&fifo);
  ASSERT_EQ(FillAlarmMsg(&fifo, 24, 1, At(1700000000, 123456)), 0);
  ASSERT_EQ(FillAlarmMsg(&fifo, 47, 0, At(1700000001, 7)), 0);

  tAlarmMSG* msg = ReadAlarmMSG(&fifo);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg->szName, "Mail nicht zugestellt");
  EXPECT_EQ(msg->byAlarmNbr, 24);
  EXPECT_EQ(msg->byState, 1);
  EXPECT_EQ(msg->ulSeconds, 1700000000u);
  EXPECT_EQ(msg->ulMicroseconds, 123456u);
  FreeAlarmMSG(msg);

  msg = ReadAlarmMSG(&fifo);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg->szName, "Alarm 47");
  EXPECT_EQ(msg->byState, 0);
  FreeAlarmMSG(msg);
}

}  // namespace
