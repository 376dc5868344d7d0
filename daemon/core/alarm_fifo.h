// The two alarm message queues: every alarm edge found by P_Control is queued
// once for e-mail (stAlarmInfoMail, read by P_Mail) and once for SNMP
// notification (stAlarmInfoTrap, read by P_SNMP).
//
// A queue is a singly linked list with one writer and one reader; a busy
// byte, polled in 1 µs sleeps, guards the head and tail updates. A queue
// holds at most ALARM_MSG_FIFO_MAX messages, the number the mail thread lets
// wait behind the one it is sending: a writer that finds it full drops the
// oldest message, so a reader that has stopped reading (or an alarm input
// that chatters) cannot make it grow without bound.
#pragma once

#include <sys/time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t ALARM_MSG_NAME_LEN = 64;
// Most messages a queue holds.
constexpr int ALARM_MSG_FIFO_MAX = 51;

// One queued alarm event.
struct tAlarmMSG {
  char szName[ALARM_MSG_NAME_LEN];  // alarm name (22 characters at most), terminated
  uint8_t byAlarmNbr;               // 0..63
  uint8_t byState;                  // 1 set, 0 cleared
  uint32_t ulSeconds;               // event time (gettimeofday)
  uint32_t ulMicroseconds;
};

struct tAlarmMSGNode {
  tAlarmMSG* pMsg;
  tAlarmMSGNode* pNext;
};

struct tAlarmMSGFifo {
  tAlarmMSGFifo() = default;
  explicit tAlarmMSGFifo(const char* name) : pszName(name) {}

  const char* pszName = "alarm";  // in the log line of a full queue
  tAlarmMSGNode* pHead = nullptr;
  tAlarmMSGNode* pTail = nullptr;
  int nCount = 0;          // messages queued
  bool bOverflow = false;  // the last write found the queue full
  std::atomic<uint8_t> byBusy{0};
};

extern tAlarmMSGFifo stAlarmInfoMail;
extern tAlarmMSGFifo stAlarmInfoTrap;

// Empty queue, busy byte 0 (what was queued before is not freed).
void InitMsgFifo(tAlarmMSGFifo* fifo);
// True when the queue holds a message.
bool CheckAlarmMSG(tAlarmMSGFifo* fifo);
// Number of messages minus one (0 for an empty queue and for one message).
int GetAlarmMsgNbr(tAlarmMSGFifo* fifo);
// Appends the message; the queue owns it from now on. A full queue first
// drops its oldest message; the first drop after the queue had room is
// logged ("WriteAlarmMSG: <name> queue full, oldest dropped"), the further
// ones of the same overflow are not. -1 (message freed) when no node can be
// allocated.
int WriteAlarmMSG(tAlarmMSGFifo* fifo, tAlarmMSG* msg);
// Takes the oldest message (the caller frees it with FreeAlarmMSG), or null
// when the queue is empty.
tAlarmMSG* ReadAlarmMSG(tAlarmMSGFifo* fifo);
// Frees every queued message and leaves the queue empty.
void ClearAlarmMSG(tAlarmMSGFifo* fifo);

// A new message, zero-filled; null when out of memory.
tAlarmMSG* NewAlarmMSG();
void FreeAlarmMSG(tAlarmMSG* msg);

// Queues a message for alarm n (name from the language table), set
// (non-zero) or cleared, at the event time. -1 when out of memory.
int FillAlarmMsg(tAlarmMSGFifo* fifo, int n, int set, const timeval& time);
