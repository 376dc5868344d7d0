// The alarm message queues: order, count (number minus one), clearing, the
// message filled from an alarm edge, and one writer with one reader at once.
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

TEST_F(AlarmFifo, WriterAndReaderAtOnceKeepEveryMessageInOrder) {
  tAlarmMSGFifo fifo;
  InitMsgFifo(&fifo);
  constexpr int kMessages = 2000;
  std::thread writer([&fifo] {
    for (int i = 0; i < kMessages; ++i) {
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
