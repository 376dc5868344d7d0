// The process's access to the Shared data area: the segment and its lock,
// with typed get and set operations by OFS_ offset (shared_data/data_offsets.h).
//
// With the no-lock flag 0 each access is made under the semaphore; the
// daemon and the menu program always pass 0. All get and set operations
// return 0.
#pragma once

#include <cstdint>

#include "shared_data/data_buffer.h"
#include "shared_data/semaphor.h"

class CConfigData {
 public:
  CConfigData() = default;
  CConfigData(const CConfigData&) = delete;
  CConfigData& operator=(const CConfigData&) = delete;
  // Removes the segment and the semaphore when this process created them.
  ~CConfigData();

  // Creates (the daemon) or attaches (menu program, SNMP agent) the
  // semaphore, then the segment, under the keys of GetShmKeys(). False as
  // soon as one step fails.
  bool CreateConfigDataBuffer(bool create);

  int GetConfigByte(int32_t offset, uint8_t* value, int nolock = 0);
  int GetConfigWord(int32_t offset, uint16_t* value, int nolock = 0);
  int GetConfigLong(int32_t offset, int32_t* value, int nolock = 0);
  int GetConfigLong(int32_t offset, uint32_t* value, int nolock = 0);
  int GetConfigFloat(int32_t offset, float* value, int nolock = 0);
  // Copies `length` bytes as they are (no terminating NUL is added).
  int GetConfigData(int32_t offset, void* data, int32_t length, int nolock = 0);
  // Copies a text slot of `length` bytes and terminates it: `text` must hold
  // `length` + 1 bytes.
  int GetConfigString(int32_t offset, char* text, int32_t length, int nolock = 0);

  int SetConfigByte(int32_t offset, uint8_t value, int nolock = 0);
  int SetConfigWord(int32_t offset, uint16_t value, int nolock = 0);
  int SetConfigLong(int32_t offset, int32_t value, int nolock = 0);
  int SetConfigFloat(int32_t offset, float value, int nolock = 0);
  // Copies `length` bytes as they are.
  int SetConfigData(int32_t offset, const void* data, int32_t length, int nolock = 0);
  // Writes a text into a slot of `length` bytes: its characters, then NULs to
  // the end of the slot; `text` may be shorter than the slot.
  int SetConfigString(int32_t offset, const char* text, int32_t length, int nolock = 0);

  // The block itself (the SNMP agent copies at its address) and the lock.
  CDataBuffer& GetDataBuffer() { return m_oData; }
  CSemaphor& GetSemaphor() { return m_oSemaphor; }

 private:
  // Runs `access` on the buffer, under the lock unless `nolock` is set.
  template <typename Access>
  int Locked(int nolock, Access access);

  CDataBuffer m_oData;
  CSemaphor m_oSemaphor;
};

// The process's one CConfigData, created on the heap at start.
extern CConfigData* poConfigData;
