// Loading of a switching program file into CProgram.
#include "daemon/services/program_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr uint8_t kRecordMark = ':';
// ':' length address(2) type ... checksum CR LF: everything but the data.
constexpr size_t kRecordFrame = 8;
// Data starts at byte 5, after ':', the length, the two address bytes and the type.
constexpr size_t kDataPos = 5;

// Big-endian: {0x01, 0x02} gives 0x0102.
uint16_t Be16(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

// Reads the whole file, refusing one above PROG_FILE_MAX.
bool ReadWhole(const char* path, std::vector<uint8_t>& bytes) {
  FILE* file = plat::Fopen(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  // size is -1 when seeking to the end or ftell fails; only a file above PROG_FILE_MAX is logged.
  if (size < 0 || size > PROG_FILE_MAX) {
    if (size > PROG_FILE_MAX) PrintLogMsgF(LOG_TYPE_ERROR, "P_Switch : %s too large (%ld bytes)", path, size);
    std::fclose(file);
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  ok = std::fseek(file, 0, SEEK_SET) == 0 &&
       (size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
  return ok;
}

}  // namespace

void CProgram::InitProgramStruct() {
  // 0xFF everywhere makes every table entry's first node PROG_NO_NODE (0xFFFF), so every walk ends
  // at once and no programs remain.
  std::memset(abyChannels_, 0xFF, sizeof abyChannels_);
  std::memset(abyPrograms_, 0xFF, sizeof abyPrograms_);
  std::memset(abyPool_, 0xFF, sizeof abyPool_);
  stHeader_ = tstProgHeader{};
  bLoaded_ = false;
}

int CProgram::ParseProgFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes)) {
    // A file that cannot be read also leaves empty tables, as the header promises.
    InitProgramStruct();
    return -1;
  }
  return ParseProgData(bytes.data(), bytes.size());
}

int CProgram::ParseProgData(const uint8_t* data, size_t size) {
  // Starts from empty tables, so nothing from a previously loaded file survives into this one.
  InitProgramStruct();
  size_t pos = 0;
  while (pos < size) {
    const uint8_t* record = data + pos;
    const size_t left = size - pos;
    // The test for at least 8 bytes guards the read of the length byte and of the rest of the
    // frame.
    if (record[0] != kRecordMark || left < kRecordFrame) break;
    const uint8_t length = record[1];
    const size_t total = kRecordFrame + length;
    if (left < total) break;
    uint8_t sum = 0;
    // Sums bytes 1 through 5+length, that is the length, address, type, data and checksum. With
    // length 2 that is bytes 1-7, with CR at 8, LF at 9 and a total of 10.
    for (size_t i = 1; i < kDataPos + length + 1; ++i) sum = static_cast<uint8_t>(sum + record[i]);
    if (sum != 0 || record[total - 2] != '\r' || record[total - 1] != '\n') break;
    // The address (bytes 2-3, high first) and the type (byte 4) go with the data to ParseRecord.
    const int result = ParseRecord(record + kDataPos, length, Be16(record + 2), record[4]);
    if (result < 0) break;
    // Only an end record marks the file loaded; any bytes after it are ignored.
    if (result > 0) {
      bLoaded_ = true;
      return 0;
    }
    pos += total;
  }
  // A partly loaded file leaves no programs.
  InitProgramStruct();
  return -1;
}

// -1 fault, 0 go on, 1 end record.
int CProgram::ParseRecord(const uint8_t* record, uint8_t length, uint16_t address, uint8_t type) {
  uint8_t* table = nullptr;
  size_t limit = 0;
  switch (type) {
    case PROG_REC_END:
      return 1;
    case PROG_REC_HEADER: {
      // A zero-filled 49-byte buffer: a short header record leaves zeros, and bytes beyond 49 are
      // ignored. The layout is nFirst at 0-1, aby at 2-6, nSecond at 7-8 and the text at 9-48.
      uint8_t header[9 + PROG_HEADER_TEXT_LEN] = {};
      std::memcpy(header, record, length < sizeof header ? length : sizeof header);
      stHeader_.nFirst = Be16(header);
      std::memcpy(stHeader_.aby, header + 2, sizeof stHeader_.aby);
      stHeader_.nSecond = Be16(header + 7);
      std::memcpy(stHeader_.szText, header + 9, PROG_HEADER_TEXT_LEN);
      stHeader_.szText[PROG_HEADER_TEXT_LEN] = '\0';
      return 0;
    }
    case PROG_REC_NODES:
    case PROG_REC_NODES2:
      table = abyPool_;
      limit = sizeof abyPool_;
      break;
    case PROG_REC_CHANNELS:
      table = abyChannels_;
      limit = sizeof abyChannels_;
      break;
    case PROG_REC_PROGRAMS:
      table = abyPrograms_;
      limit = sizeof abyPrograms_;
      break;
    default:
      // Unknown record types are skipped without a fault.
      return 0;
  }
  // Summed as size_t, so it cannot wrap. Address 10236 with 8 bytes reaches 10244, above 10240, so
  // the whole file is refused.
  if (static_cast<size_t>(address) + length > limit) return -1;
  std::memcpy(table + address, record, length);
  return 0;
}

// Each entry is 6 bytes and its first two hold the first node: channel index 2 reads bytes 12-13.
uint16_t CProgram::FirstNode(const uint8_t* table, int entry) { return Be16(table + entry * PROG_ENTRY_LEN); }

bool CProgram::NodeInPool(uint16_t index) {
  // The whole 8-byte node must fit: index 10232 ends at 10240 and passes, while 10233 fails.
  // 0xFFFF ends the list.
  return index != PROG_NO_NODE && static_cast<size_t>(index) + PROG_NODE_LEN <= PROG_POOL_LEN;
}

// Callers must have checked the index with NodeInPool, since bytes index+2 and index+3 are read.
uint16_t CProgram::NextNode(uint16_t index) const { return Be16(&abyPool_[index + 2]); }
