// The configuration ini and its store helpers.
#include "daemon/config/config_file.h"

#include <atomic>
#include <cstring>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_table.h"
#include "daemon/core/feature_set.h"
#include "src/filehand/mini.h"

namespace {

// Replaced only by the configuration thread (open, restore); read by all.
std::atomic<ListStruct*> pstConfigIni{nullptr};

void ReadMask(uint8_t* bytes, const char* section, const char* key, uint8_t fill) {
  if (!DecodeMask(ReadConfigFile(section, key), bytes)) std::memset(bytes, fill, 8);
}

}  // namespace

const char* ConfigFileName() { return IsORBVariant() ? ORB_CONFIG_FILE : LYR_CONFIG_FILE; }

int OpenConfigFile() {
  ListStruct* ini = NewIniFileFromDisk(ConfigFileName());
  if (ini == nullptr) return -1;
  ListStruct* old = pstConfigIni.exchange(ini);
  if (old != nullptr) DisposeIniFile(old);
  return 0;
}

void CloseConfigFile() {
  ListStruct* old = pstConfigIni.exchange(nullptr);
  if (old != nullptr) DisposeIniFile(old);
}

ListStruct* ConfigIni() { return pstConfigIni.load(std::memory_order_relaxed); }

const char* ReadConfigFile(const char* section, const char* key) {
  return QueryIniFile(ConfigIni(), section, key);
}

bool SaveIniFileAccordingDeviceType() {
  const ListStruct* ini = ConfigIni();
  return ini != nullptr && SaveIniFile(ini, ConfigFileName());
}

void StoreByteToFile(const char* section, const char* key, uint8_t value) {
  StoreCfgNumber(ConfigIni(), section, key, value);
}

void StoreWordToFile(const char* section, const char* key, uint16_t value) {
  StoreCfgNumber(ConfigIni(), section, key, value);
}

void StoreLongToFile(const char* section, const char* key, uint32_t value) {
  StoreCfgNumber(ConfigIni(), section, key, value);
}

bool StoreTextToFile(const char* section, const char* key, const char* text) {
  return StoreCfgText(ConfigIni(), section, key, text);
}

void StoreAlarmMask(const uint8_t* bytes, const char* section, const char* key) {
  StoreCfgMask(ConfigIni(), section, key, bytes);
}

void StoreChannelState(const uint8_t* bytes, const char* section, const char* key) {
  StoreCfgMask(ConfigIni(), section, key, bytes);
}

void ReadAlarmMask(uint8_t* bytes, const char* section, const char* key) {
  ReadMask(bytes, section, key, 0xff);
}

void ReadChannelState(uint8_t* bytes, const char* section, const char* key) {
  ReadMask(bytes, section, key, 0x00);
}
