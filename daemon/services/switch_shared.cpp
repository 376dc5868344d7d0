/*
 * Holds what the switching thread shares with the two line threads: the next minute's channel set
 * and signal table, the per-line telegram counters, and one command FIFO per line. The channel
 * helpers turn a channel number into a byte and a bit of a set. Each FIFO is a linked list whose
 * head, tail and count change only while FifoHold has the busy flag. Nodes are allocated before
 * the flag is taken and deleted after it is released.
 */
#include "daemon/services/switch_shared.h"

#include "platform/clock.h"

// A queued command. The FIFO owns it from WriteSwitchCMD until ReadSwitchCMD or ClearSwitchCMDFifo
// deletes it.
struct tSwitchCMDNode {
  tSwitchCMD stCommand;
  tSwitchCMDNode* pNext;
};

tstSharedChannelSet stChannelStateNext{};
tstSignalEntry astSignalTableNext[SIGNAL_TABLE_LEN]{};
std::atomic<uint8_t> byNbrSignalFunct{0};
std::atomic<uint8_t> bySendSwitchTel1{0};
std::atomic<uint8_t> bySendSwitchTel2{0};
std::atomic<uint8_t> bySendSignalFunct1{0};
std::atomic<uint8_t> bySendSignalFunct2{0};
tSwitchCMDFifo stSwitchCmdFifo1;
tSwitchCMDFifo stSwitchCmdFifo2;

namespace {

constexpr int64_t kBusyWaitNs = 1000;

bool ValidChannel(int channel) { return channel >= 1 && channel <= SWITCH_CHANNEL_COUNT; }
// Example: channel 10 gives byte (10-1)/8 = 1 and bit 1 << (9 % 8) = 0x02. Channel 1 gives byte 0
// and bit 0x01.
int ByteOf(int channel) { return (channel - 1) / 8; }
uint8_t BitOf(int channel) { return static_cast<uint8_t>(1u << ((channel - 1) % 8)); }

// The busy flag: taken in 1-us waits, handed over with release/acquire so
// that the list the holder changed is seen by the next holder.
class FifoHold {
 public:
  explicit FifoHold(tSwitchCMDFifo* fifo) : fifo_(fifo) {
    uint8_t free = 0;
    // On failure compare_exchange_weak writes the current value into free, so free must be reset
    // to 0 before the retry. A weak exchange may also fail spuriously, and the loop covers that.
    while (!fifo_->byBusy.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      free = 0;
      plat::DeviceClock().SleepFor(kBusyWaitNs);
    }
  }
  ~FifoHold() { fifo_->byBusy.store(0, std::memory_order_release); }
  FifoHold(const FifoHold&) = delete;
  FifoHold& operator=(const FifoHold&) = delete;

 private:
  tSwitchCMDFifo* fifo_;
};

}  // namespace

void SetChannel(uint8_t* set, int channel) {
  if (ValidChannel(channel)) set[ByteOf(channel)] = static_cast<uint8_t>(set[ByteOf(channel)] | BitOf(channel));
}
void ClearChannel(uint8_t* set, int channel) {
  if (ValidChannel(channel)) set[ByteOf(channel)] = static_cast<uint8_t>(set[ByteOf(channel)] & ~BitOf(channel));
}
bool CheckChannel(const uint8_t* set, int channel) {
  return ValidChannel(channel) && (set[ByteOf(channel)] & BitOf(channel)) != 0;
}

void StoreChannelSet(tstSharedChannelSet& shared, const uint8_t* set) {
  for (size_t i = 0; i < CHANNEL_SET_LEN; ++i) shared.aby[i].store(set[i], std::memory_order_relaxed);
}
void LoadChannelSet(const tstSharedChannelSet& shared, uint8_t* set) {
  for (size_t i = 0; i < CHANNEL_SET_LEN; ++i) set[i] = shared.aby[i].load(std::memory_order_relaxed);
}

std::atomic<uint8_t>& SendSwitchTel(int line) { return line == 1 ? bySendSwitchTel1 : bySendSwitchTel2; }
std::atomic<uint8_t>& SendSignalFunct(int line) { return line == 1 ? bySendSignalFunct1 : bySendSignalFunct2; }
tSwitchCMDFifo& SwitchCmdFifo(int line) { return line == 1 ? stSwitchCmdFifo1 : stSwitchCmdFifo2; }

void InitSwitchCMDFifo(tSwitchCMDFifo* fifo) { ClearSwitchCMDFifo(fifo); }

void WriteSwitchCMD(tSwitchCMDFifo* fifo, const tSwitchCMD& command) {
  // The node is allocated before the flag is taken, so the other thread waits only for the pointer
  // updates.
  tSwitchCMDNode* node = new tSwitchCMDNode{command, nullptr};
  FifoHold hold(fifo);
  // A null tail means the list is empty, so the new node also becomes the head.
  if (fifo->pTail != nullptr) {
    fifo->pTail->pNext = node;
  } else {
    fifo->pHead = node;
  }
  fifo->pTail = node;
  ++fifo->lCount;
}

bool ReadSwitchCMD(tSwitchCMDFifo* fifo, tSwitchCMD* command) {
  tSwitchCMDNode* node = nullptr;
  {
    FifoHold hold(fifo);
    node = fifo->pHead;
    if (node == nullptr) return false;
    fifo->pHead = node->pNext;
    // Removing the last node must also clear the tail. Otherwise the next append would link onto a
    // deleted node.
    if (fifo->pHead == nullptr) fifo->pTail = nullptr;
    --fifo->lCount;
  }
  *command = node->stCommand;
  delete node;
  return true;
}

bool CheckSwitchCMD(tSwitchCMDFifo* fifo) {
  FifoHold hold(fifo);
  return fifo->pHead != nullptr;
}

// Emptying takes the flag as well: the other thread may be appending.
void ClearSwitchCMDFifo(tSwitchCMDFifo* fifo) {
  tSwitchCMDNode* node = nullptr;
  {
    FifoHold hold(fifo);
    node = fifo->pHead;
    fifo->pHead = nullptr;
    fifo->pTail = nullptr;
    fifo->lCount = 0;
  }
  // The detached chain is freed after the flag is released. Appends made meanwhile go to a fresh
  // list.
  while (node != nullptr) {
    tSwitchCMDNode* next = node->pNext;
    delete node;
    node = next;
  }
}

void FillSwitchCMD(tSwitchCMDFifo* fifo, uint8_t channel, uint8_t command) {
  // The braces follow the struct's field order, command then channel, which is the reverse of the
  // parameter order.
  WriteSwitchCMD(fifo, tSwitchCMD{command, channel});
}
