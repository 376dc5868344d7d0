/*
 * Loads a quartz type's parameters from its ini file, falling back to the file of type 0 and then
 * to all zeros, and keeps one process-wide current record. LoadQuartzConfig reads into a local
 * record without holding the lock. It copies the result in under the mutex only afterwards, so
 * file reading never holds up CurrentQuartzConfig, which returns a copy under the same mutex.
 */
#include "daemon/time/quartz_param.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "src/filehand/mini.h"

namespace {

std::mutex gCurrentLock;
tstQuartzConfig gCurrent{};

// The key's text as a number; a missing key gives 0.
float FloatKey(const ListStruct* ini, const char* key) {
  const char* text = QueryIniFile(ini, QUARTZ_SECTION, key);
  // strtof takes the leading number and ignores the rest; text with no number gives 0.
  return text != nullptr ? std::strtof(text, nullptr) : 0.0f;
}
int64_t IntKey(const ListStruct* ini, const char* key) {
  const char* text = QueryIniFile(ini, QUARTZ_SECTION, key);
  // Base 0 accepts decimal, 0x-hex and leading-zero octal, so "010" reads as 8. The callers then
  // truncate the value to the field's width.
  return text != nullptr ? std::strtoll(text, nullptr, 0) : 0;
}

// Reads the file of a type into config; false when it cannot be loaded.
bool ReadQuartzFile(uint8_t type, tstQuartzConfig* config) {
  char name[64];
  QuartzFileName(type, name, sizeof name);
  ListStruct* ini = NewIniFileFromDisk(name);
  if (ini == nullptr) return false;
  config->fDriftPerVolt = FloatKey(ini, "fDriftPerVolt");
  config->fNeutralVoltage = FloatKey(ini, "fNeutralVoltage");
  config->fVoltageRange = FloatKey(ini, "fVoltageRange");
  config->fCtrlLoopConstant = FloatKey(ini, "fCtrlLoopConstant");
  config->bySampleNbr = static_cast<uint8_t>(IntKey(ini, "bySampleNbr"));
  config->lStartInterval = static_cast<uint32_t>(IntKey(ini, "lStartInterval"));
  config->lMeasurementInterval = static_cast<uint32_t>(IntKey(ini, "lMeasurementInterval"));
  config->lDriftThreshold = static_cast<uint32_t>(IntKey(ini, "lDriftThreshold"));
  config->lMaxCorrDrift = static_cast<uint32_t>(IntKey(ini, "lMaxCorrDrift"));
  config->lQuartzWarmUpTime = static_cast<uint32_t>(IntKey(ini, "lQuartzWarmUpTime"));
  config->fAttenuationFactor = FloatKey(ini, "fAttenuationFactor");
  DisposeIniFile(ini);
  return true;
}

}  // namespace

void QuartzFileName(uint8_t type, char* name, size_t size) {
  std::snprintf(name, size, "%s%03i.conf", QUARTZ_FILE_PREFIX, static_cast<int>(type));
}

int GetQuarzParam(uint8_t type, tstQuartzConfig* config) {
  if (ReadQuartzFile(type, config)) return 0;
  std::printf("GetQuarzParam: no Config file\n");
  // The fallback file still yields -1, so the caller can tell that the type's own file was
  // missing.
  if (ReadQuartzFile(0, config)) return -1;
  std::printf("GetQuarzParam: no default Config file\n");
  *config = tstQuartzConfig{};
  return -1;
}

int LoadQuartzConfig(uint8_t type) {
  tstQuartzConfig config{};
  const int result = GetQuarzParam(type, &config);
  std::lock_guard<std::mutex> lock(gCurrentLock);
  gCurrent = config;
  return result;
}

tstQuartzConfig CurrentQuartzConfig() {
  std::lock_guard<std::mutex> lock(gCurrentLock);
  return gCurrent;
}
