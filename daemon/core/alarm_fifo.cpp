// The alarm message queues.
#include "daemon/core/alarm_fifo.h"

#include <new>

#include "daemon/core/language_table.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

// The name only labels the overflow log line of each queue.
tAlarmMSGFifo stAlarmInfoMail{"mail"};
tAlarmMSGFifo stAlarmInfoTrap{"trap"};

namespace {

// Holds the busy byte for the lifetime of the guard. Taking it is one
// exchange, so the writer and the reader can never both hold it.
class BusyGuard {
 public:
  explicit BusyGuard(tAlarmMSGFifo* fifo) : fifo_(fifo) {
    while (fifo_->byBusy.exchange(1, std::memory_order_acquire) != 0) plat::SleepUs(1);
  }
  ~BusyGuard() { fifo_->byBusy.store(0, std::memory_order_release); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  tAlarmMSGFifo* fifo_;
};

// Unlinks the head node; the caller holds the busy byte and frees the node.
tAlarmMSGNode* UnlinkHead(tAlarmMSGFifo* fifo) {
  tAlarmMSGNode* node = fifo->pHead;
  if (node == nullptr) return nullptr;
  fifo->pHead = node->pNext;
  // Clearing the tail with the last node keeps pTail non-null exactly while the list has nodes,
  // which WriteAlarmMSG relies on to choose where to link.
  if (fifo->pHead == nullptr) fifo->pTail = nullptr;
  --fifo->nCount;
  return node;
}

void FreeNode(tAlarmMSGNode* node) {
  if (node == nullptr) return;
  FreeAlarmMSG(node->pMsg);
  delete node;
}

}  // namespace

void InitMsgFifo(tAlarmMSGFifo* fifo) {
  fifo->pHead = nullptr;
  fifo->pTail = nullptr;
  fifo->nCount = 0;
  fifo->bOverflow = false;
  fifo->byBusy.store(0, std::memory_order_release);
}

bool CheckAlarmMSG(tAlarmMSGFifo* fifo) {
  BusyGuard guard(fifo);
  return fifo->pHead != nullptr;
}

int GetAlarmMsgNbr(tAlarmMSGFifo* fifo) {
  BusyGuard guard(fifo);
  // Reports one less than the stored count: 3 queued gives 2, and an empty queue gives 0.
  return fifo->nCount > 0 ? fifo->nCount - 1 : 0;
}

int WriteAlarmMSG(tAlarmMSGFifo* fifo, tAlarmMSG* msg) {
  tAlarmMSGNode* node = new (std::nothrow) tAlarmMSGNode{msg, nullptr};
  // The queue owns msg in every case: even when the node cannot be allocated, the message is
  // freed, so the caller must not touch it after the call.
  if (node == nullptr) {
    FreeAlarmMSG(msg);
    return -1;
  }
  tAlarmMSGNode* dropped = nullptr;
  bool overflow_begins = false;
  {
    BusyGuard guard(fifo);
    // A full queue drops its oldest node before appending, so nCount stays at ALARM_MSG_FIFO_MAX.
    // Only the first write of an overflow run is logged, and a write below the limit ends the run.
    if (fifo->nCount >= ALARM_MSG_FIFO_MAX) {
      dropped = UnlinkHead(fifo);
      overflow_begins = !fifo->bOverflow;
      fifo->bOverflow = true;
    } else {
      fifo->bOverflow = false;
    }
    if (fifo->pTail != nullptr) {
      fifo->pTail->pNext = node;
    } else {
      fifo->pHead = node;
    }
    fifo->pTail = node;
    ++fifo->nCount;
  }
  // Freeing and logging happen after the guard is released, so the busy byte is held only for the
  // pointer changes.
  FreeNode(dropped);
  if (overflow_begins) {
    PrintLogMsgF(LOG_TYPE_ERROR, "WriteAlarmMSG: %s queue full, oldest dropped", fifo->pszName);
  }
  return 0;
}

tAlarmMSG* ReadAlarmMSG(tAlarmMSGFifo* fifo) {
  tAlarmMSGNode* node = nullptr;
  {
    BusyGuard guard(fifo);
    node = UnlinkHead(fifo);
  }
  if (node == nullptr) return nullptr;
  // The message passes to the caller, who frees it with FreeAlarmMSG; only the node is deleted
  // here.
  tAlarmMSG* msg = node->pMsg;
  delete node;
  return msg;
}

void ClearAlarmMSG(tAlarmMSGFifo* fifo) {
  tAlarmMSGNode* node = nullptr;
  {
    BusyGuard guard(fifo);
    // The whole list is detached under the guard and freed outside it, node by node.
    node = fifo->pHead;
    fifo->pHead = nullptr;
    fifo->pTail = nullptr;
    fifo->nCount = 0;
    fifo->bOverflow = false;
  }
  while (node != nullptr) {
    tAlarmMSGNode* next = node->pNext;
    FreeNode(node);
    node = next;
  }
}

tAlarmMSG* NewAlarmMSG() { return new (std::nothrow) tAlarmMSG{}; }

void FreeAlarmMSG(tAlarmMSG* msg) { delete msg; }

int FillAlarmMsg(tAlarmMSGFifo* fifo, int n, int set, const timeval& time) {
  tAlarmMSG* msg = NewAlarmMSG();
  if (msg == nullptr) return -1;
  GetAlarmName(n, msg->szName);
  msg->byAlarmNbr = static_cast<uint8_t>(n);
  // Any nonzero set becomes state 1. The time is narrowed to 32-bit seconds and microseconds.
  msg->byState = set != 0 ? 1 : 0;
  msg->ulSeconds = static_cast<uint32_t>(time.tv_sec);
  msg->ulMicroseconds = static_cast<uint32_t>(time.tv_usec);
  // Returns -1 when the message cannot be allocated, otherwise WriteAlarmMSG's result, which takes
  // ownership of the message.
  return WriteAlarmMSG(fifo, msg);
}
