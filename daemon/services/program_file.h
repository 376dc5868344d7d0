// One switching program file ("/var/local/orb/<name>"), as loaded by the
// switching thread: the channel table (first date node of each channel), the
// program table (first command node of each program) and the node pool the
// two tables point into.
//
// The file is a sequence of binary records:
//   ':'  length n  address (2 bytes, high first)  type  data[n]  checksum  CR LF
// where the bytes from the length through the checksum sum to 0 modulo 256.
// Types: 0x01 end, 0x10 header, 0x20 and 0x90 node pool data, 0x60 channel
// table data, 0x70 program table data; others are skipped.
//
// A node is 8 bytes at a byte index of the pool: bytes 2-3 the index of the
// next node (high first, 0xFFFF = end), bytes 4-7 the payload. A date node
// holds year (0-92 = 2000-2092, 93-254 = 1993-2154, 255 = every year), month
// (255 = every month), day (255 = every day) and program number; a command
// node holds hour (255 = every hour), minute (255 = every minute), weekday
// mask (bit 0 Monday ... bit 6 Sunday) and command value.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

constexpr int PROG_CHANNELS = 64;
constexpr int PROG_PROGRAMS = 99;
constexpr size_t PROG_ENTRY_LEN = 6;
constexpr size_t PROG_CHANNEL_TABLE_LEN = PROG_CHANNELS * PROG_ENTRY_LEN;  // 384
constexpr size_t PROG_PROGRAM_TABLE_LEN = PROG_PROGRAMS * PROG_ENTRY_LEN;  // 594
constexpr size_t PROG_POOL_LEN = 10240;
constexpr size_t PROG_NODE_LEN = 8;
constexpr uint16_t PROG_NO_NODE = 0xFFFF;
constexpr uint8_t PROG_ANY = 255;
// A program file larger than this is refused unread.
constexpr long PROG_FILE_MAX = 1024L * 1024L;

// Record types.
constexpr uint8_t PROG_REC_END = 0x01;
constexpr uint8_t PROG_REC_HEADER = 0x10;
constexpr uint8_t PROG_REC_NODES = 0x20;
constexpr uint8_t PROG_REC_NODES2 = 0x90;
constexpr uint8_t PROG_REC_CHANNELS = 0x60;
constexpr uint8_t PROG_REC_PROGRAMS = 0x70;

constexpr size_t PROG_HEADER_TEXT_LEN = 40;

struct tstProgHeader {
  uint16_t nFirst;
  uint8_t aby[5];
  uint16_t nSecond;
  char szText[PROG_HEADER_TEXT_LEN + 1];
};

class CProgram {
 public:
  CProgram() { InitProgramStruct(); }

  // Empties the tables: no programs.
  void InitProgramStruct();

  // Loads the file at the device path: 0 when it loaded up to its end
  // record, -1 otherwise (the programs are then empty).
  int ParseProgFile(const char* path);
  // The same for the file's bytes.
  int ParseProgData(const uint8_t* data, size_t size);

  // The program valid on the date of `now` for channel index 0-63, 0 = none.
  int FindActualProgram(int channel_index, const tm& now) const;
  // The command value of program 1-99 at `now` (local time), 128 when none.
  uint8_t FindActualCommand(int program, const tm& now) const;

  bool Loaded() const { return bLoaded_; }
  const tstProgHeader& Header() const { return stHeader_; }

 private:
  // Index of the first node of a table entry.
  static uint16_t FirstNode(const uint8_t* table, int entry);
  // True when a node of 8 bytes lies at `index` inside the pool.
  static bool NodeInPool(uint16_t index);
  uint16_t NextNode(uint16_t index) const;
  const uint8_t* Payload(uint16_t index) const { return &abyPool_[index + 4]; }
  int ParseRecord(const uint8_t* record, uint8_t length, uint16_t address, uint8_t type);
  // Calls visit(payload) for each node of the list from `first` until it
  // returns false, the list ends, a node lies outside the pool or more nodes
  // were walked than the pool holds (a cycle of a garbled file).
  template <typename Visit>
  void WalkNodes(uint16_t first, Visit visit) const;

  tstProgHeader stHeader_{};
  bool bLoaded_ = false;
  uint8_t abyChannels_[PROG_CHANNEL_TABLE_LEN];
  uint8_t abyPrograms_[PROG_PROGRAM_TABLE_LEN];
  uint8_t abyPool_[PROG_POOL_LEN];
};
