/*
 * Gives a process typed access to one System V shared-memory block that is guarded by one System V
 * semaphore. CreateConfigDataBuffer has to succeed before any get or set. It takes both keys from
 * GetShmKeys and gets the semaphore first, then the segment. Every get and set hands one
 * CDataBuffer accessor to Locked, which wraps it in lock and unlock when nolock is 0. Bounds are
 * left to CDataBuffer, so an offset outside the block reads 0 or drops the write instead of
 * failing.
 */
#include "shared_data/config_data.h"

#include "shared_data/data_offsets.h"
#include "shared_data/shm_keys.h"

// Null until a program assigns it; nothing here sets it.
CConfigData* poConfigData = nullptr;

CConfigData::~CConfigData() {
  // Both calls return at once for a process that only attached, so the segment and the semaphore
  // outlive it.
  m_oData.DestroyDataBuffer();
  m_oSemaphor.DestroySemaphor();
}

bool CConfigData::CreateConfigDataBuffer(bool create) {
  const tstShmKeys keys = GetShmKeys();
  // When this step fails, no segment is touched. When only the segment fails, the semaphore stays,
  // and only a creator's destructor removes it.
  if (m_oSemaphor.CreateSemaphor(keys.lSemKey, SHM_MODE_ORB, create) == 0) return false;
  return m_oData.CreateDataBuffer(keys.lShmKey, SHM_DATA_SIZE, SHM_MODE_ORB, create) != 0;
}

template <typename Access>
int CConfigData::Locked(int nolock, Access access) {
  // A caller that already holds the lock passes a nonzero nolock. The value is then 0, so locking
  // again would block it.
  if (nolock == 0) m_oSemaphor.LockSemaphor();
  access(m_oData);
  if (nolock == 0) m_oSemaphor.UnlockSemaphor();
  // Always 0, whatever the offset or the outcome.
  return 0;
}

int CConfigData::GetConfigByte(int32_t offset, uint8_t* value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { *value = b.GetByteAt(offset); });
}

int CConfigData::GetConfigWord(int32_t offset, uint16_t* value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { *value = b.GetWordAt(offset); });
}

int CConfigData::GetConfigLong(int32_t offset, int32_t* value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { *value = static_cast<int32_t>(b.GetDWordAt(offset)); });
}

int CConfigData::GetConfigLong(int32_t offset, uint32_t* value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { *value = b.GetDWordAt(offset); });
}

int CConfigData::GetConfigFloat(int32_t offset, float* value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { *value = b.GetFloatAt(offset); });
}

int CConfigData::GetConfigData(int32_t offset, void* data, int32_t length, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.GetBufferAt(offset, data, length); });
}

int CConfigData::GetConfigString(int32_t offset, char* text, int32_t length, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.GetStringAt(offset, text, length); });
}

int CConfigData::SetConfigByte(int32_t offset, uint8_t value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetByteAt(offset, value); });
}

int CConfigData::SetConfigWord(int32_t offset, uint16_t value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetWordAt(offset, value); });
}

int CConfigData::SetConfigLong(int32_t offset, int32_t value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetDWordAt(offset, static_cast<uint32_t>(value)); });
}

int CConfigData::SetConfigFloat(int32_t offset, float value, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetFloatAt(offset, value); });
}

int CConfigData::SetConfigData(int32_t offset, const void* data, int32_t length, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetBufferAt(offset, data, length); });
}

int CConfigData::SetConfigString(int32_t offset, const char* text, int32_t length, int nolock) {
  return Locked(nolock, [&](CDataBuffer& b) { b.SetStringAt(offset, text, length); });
}
