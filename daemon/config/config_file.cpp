// The configuration ini, its lock and its edits, and the store helpers.
#include "daemon/config/config_file.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_table.h"
#include "daemon/core/feature_set.h"
#include "src/filehand/mini.h"
#include "src/orblog/orb_log.h"

namespace {

// The ini in use. Replaced only under the exclusive side of TreeLock() and
// while holding WriterLock(); never changed in place while a reader can see
// it, except by the store helpers outside an edit (exclusive side held).
std::atomic<ListStruct*> pstConfigIni{nullptr};

// Readers share it; swapping the ini (or a store into it) takes it alone.
std::shared_mutex& TreeLock() {
  static std::shared_mutex lock;
  return lock;
}

// One change of the ini at a time (edits, open, close).
std::mutex& WriterLock() {
  static std::mutex lock;
  return lock;
}

// The read locks the calling thread holds, and its open edit.
thread_local int tl_nReadDepth = 0;
thread_local CConfigEdit* tl_pEdit = nullptr;

// Puts `ini` in place of the ini in use (writer lock held by the caller) and
// frees the previous one once no reader can hold it any more.
void SwapIni(ListStruct* ini) {
  ListStruct* old;
  {
    std::unique_lock<std::shared_mutex> exclusive(TreeLock());
    old = pstConfigIni.exchange(ini, std::memory_order_relaxed);
  }
  if (old != nullptr) DisposeIniFile(old);
}

// Stores one value into the calling thread's open edit, or else into the ini
// in use with both locks held. store(ini) gives false when the value was not
// stored.
template <typename Store>
bool StoreValue(Store store) {
  if (tl_pEdit != nullptr) {
    const bool ok = store(tl_pEdit->Ini());
    if (!ok) tl_pEdit->NotStored();
    return ok;
  }
  if (tl_nReadDepth != 0) {
    // The exclusive side would wait for this thread's own read lock.
    PrintLogMsg(LOG_TYPE_ERROR, "StoreValue: store under read lock refused");
    return false;
  }
  std::lock_guard<std::mutex> writer(WriterLock());
  std::unique_lock<std::shared_mutex> exclusive(TreeLock());
  return store(pstConfigIni.load(std::memory_order_relaxed));
}

void ReadMask(uint8_t* bytes, const char* section, const char* key, uint8_t fill) {
  CConfigReadLock lock;
  if (!DecodeMask(ReadConfigFile(section, key), bytes)) std::memset(bytes, fill, 8);
}

}  // namespace

const char* ConfigFileName() { return IsORBVariant() ? ORB_CONFIG_FILE : LYR_CONFIG_FILE; }

int OpenConfigFile() {
  ListStruct* ini = NewIniFileFromDisk(ConfigFileName());
  if (ini == nullptr) return -1;
  std::lock_guard<std::mutex> writer(WriterLock());
  SwapIni(ini);
  return 0;
}

void CloseConfigFile() {
  std::lock_guard<std::mutex> writer(WriterLock());
  SwapIni(nullptr);
}

CConfigReadLock::CConfigReadLock() {
  if (tl_nReadDepth++ == 0) TreeLock().lock_shared();
}

CConfigReadLock::~CConfigReadLock() {
  if (--tl_nReadDepth == 0) TreeLock().unlock_shared();
}

ListStruct* ConfigIni() { return pstConfigIni.load(std::memory_order_relaxed); }

const char* ReadConfigFile(const char* section, const char* key) {
  return QueryIniFile(ConfigIni(), section, key);
}

CConfigEdit::CConfigEdit() {
  if (tl_pEdit != nullptr) {
    // A nested edit would wait for itself: it edits nothing.
    PrintLogMsg(LOG_TYPE_ERROR, "CConfigEdit: nested edit refused");
    return;
  }
  WriterLock().lock();
  m_bOwnsWriter = true;
  tl_pEdit = this;
  // No other thread changes the ini while the writer lock is held.
  const ListStruct* ini = pstConfigIni.load(std::memory_order_relaxed);
  if (ini != nullptr) m_pstCopy = CopyIniFile(ini);
}

CConfigEdit::~CConfigEdit() {
  if (m_pstCopy != nullptr) DisposeIniFile(m_pstCopy);
  if (!m_bOwnsWriter) return;
  tl_pEdit = nullptr;
  WriterLock().unlock();
}

CfgSave CConfigEdit::Commit() {
  if (m_pstCopy == nullptr) return CfgSave::Failed;
  if (tl_nReadDepth != 0) {
    // The swap would wait for this thread's own read lock.
    PrintLogMsg(LOG_TYPE_ERROR, "CConfigEdit: commit under read lock refused");
    return CfgSave::Failed;
  }
  if (!SaveIniFile(m_pstCopy, ConfigFileName())) return CfgSave::Failed;
  SwapIni(m_pstCopy);
  m_pstCopy = nullptr;
  return m_bComplete ? CfgSave::Stored : CfgSave::Partly;
}

bool SaveIniFileAccordingDeviceType() {
  CConfigReadLock lock;
  const ListStruct* ini = ConfigIni();
  return ini != nullptr && SaveIniFile(ini, ConfigFileName());
}

void StoreByteToFile(const char* section, const char* key, uint8_t value) {
  StoreValue([&](ListStruct* ini) { return StoreCfgNumber(ini, section, key, value); });
}

void StoreWordToFile(const char* section, const char* key, uint16_t value) {
  StoreValue([&](ListStruct* ini) { return StoreCfgNumber(ini, section, key, value); });
}

void StoreLongToFile(const char* section, const char* key, uint32_t value) {
  StoreValue([&](ListStruct* ini) { return StoreCfgNumber(ini, section, key, value); });
}

bool StoreTextToFile(const char* section, const char* key, const char* text) {
  return StoreValue([&](ListStruct* ini) { return StoreCfgText(ini, section, key, text); });
}

void StoreAlarmMask(const uint8_t* bytes, const char* section, const char* key) {
  StoreValue([&](ListStruct* ini) { return StoreCfgMask(ini, section, key, bytes); });
}

void StoreChannelState(const uint8_t* bytes, const char* section, const char* key) {
  StoreValue([&](ListStruct* ini) { return StoreCfgMask(ini, section, key, bytes); });
}

void ReadAlarmMask(uint8_t* bytes, const char* section, const char* key) {
  ReadMask(bytes, section, key, 0xff);
}

void ReadChannelState(uint8_t* bytes, const char* section, const char* key) {
  ReadMask(bytes, section, key, 0x00);
}
