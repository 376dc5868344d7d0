// The configuration ini: the device's configuration file, loaded once and
// kept in memory for the whole run of the daemon, with the helpers that store
// single values into it.
//
// Any thread may read the ini through the load operations; the configuration
// thread (and StoreLockState in the switching thread, SaveLineTimeToConfig in
// the line threads) change it. The ini in use is never changed in place while
// a reader may look at it:
//
// - A reader holds a CConfigReadLock for as long as it uses the ini or a text
//   taken from it (ReadConfigFile, QueryIniFile on ConfigIni()); a text kept
//   beyond the lock must be copied.
// - A change is a CConfigEdit: the values are stored into a copy of the ini,
//   the copy is written to the file, and only once the file holds it is the
//   copy put in place of the ini (under the exclusive side of the lock) and
//   the previous ini freed. A failed write leaves the ini as the file still
//   has it. One edit at a time: an edit waits for the one of another thread.
// - Opening the file again (restore) loads the new ini first and swaps it in
//   the same way; when the file cannot be loaded the previous ini stays.
#pragma once

#include <cstdint>

#include "src/filehand/list.h"

// The file of each variant, chosen by bit 0x4 of lProdORBFeatureSet.
constexpr const char* ORB_CONFIG_FILE = "/etc/orb7710.conf";
constexpr const char* LYR_CONFIG_FILE = "/etc/lyr7710.conf";

const char* ConfigFileName();

// Loads the variant's file and puts it in place of the configuration ini.
// 0, or -1 when the file cannot be loaded (an ini open before stays).
int OpenConfigFile();
// Disposes the configuration ini.
void CloseConfigFile();

// The shared side of the configuration ini's lock. A thread may take it again
// while it holds it. Never held by a thread while it edits or opens the ini.
class CConfigReadLock {
 public:
  CConfigReadLock();
  ~CConfigReadLock();
  CConfigReadLock(const CConfigReadLock&) = delete;
  CConfigReadLock& operator=(const CConfigReadLock&) = delete;
};

// The configuration ini, null while none is open. Only while a
// CConfigReadLock is held.
ListStruct* ConfigIni();
// The stored text of a key, or null. Only while a CConfigReadLock is held.
const char* ReadConfigFile(const char* section, const char* key);

// What a save achieved.
enum class CfgSave : uint8_t {
  Stored,  // every value stored, the file written
  Partly,  // the file written, but a value was refused (logged) and kept its old value
  Failed,  // nothing changed: no configuration open, or the file could not be written
};

// A change of the configuration ini (see above). While it is open, the store
// helpers below called by the same thread store into its copy; ReadConfigFile
// still reads the ini in use. Edits are not nested.
class CConfigEdit {
 public:
  // Waits for an edit of another thread to end, then copies the ini.
  CConfigEdit();
  // An edit that was not committed leaves the ini as it was.
  ~CConfigEdit();
  CConfigEdit(const CConfigEdit&) = delete;
  CConfigEdit& operator=(const CConfigEdit&) = delete;

  // The copy the values go to; null when there is nothing to edit.
  ListStruct* Ini() const { return m_pstCopy; }
  // A value could not be stored (refused text, memory).
  void NotStored() { m_bComplete = false; }
  // Writes the copy to the variant's file and, once written, puts it in place.
  CfgSave Commit();

 private:
  ListStruct* m_pstCopy = nullptr;
  bool m_bComplete = true;
  bool m_bOwnsWriter = false;
};

// Writes the configuration ini as it is to the variant's file. False when no
// ini is open or the file cannot be written.
bool SaveIniFileAccordingDeviceType();

// Store one value without writing the file: into the calling thread's open
// edit, or else into the configuration ini itself.
void StoreByteToFile(const char* section, const char* key, uint8_t value);   // "%u"
void StoreWordToFile(const char* section, const char* key, uint16_t value);  // "%u"
void StoreLongToFile(const char* section, const char* key, uint32_t value);  // "%lu"
// Stores a text; a text with a line break or other control character would
// add a line to the file and is refused (logged, old value kept): false.
bool StoreTextToFile(const char* section, const char* key, const char* text);

// Eight bytes in the mask encoding.
void StoreAlarmMask(const uint8_t* bytes, const char* section, const char* key);
void StoreChannelState(const uint8_t* bytes, const char* section, const char* key);
// A mask; all bytes 0xff (alarm masks) or 0 (channel sets) when the key is
// missing or malformed.
void ReadAlarmMask(uint8_t* bytes, const char* section, const char* key);
void ReadChannelState(uint8_t* bytes, const char* section, const char* key);
