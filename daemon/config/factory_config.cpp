// The factory configuration file.
#include "daemon/config/factory_config.h"

#include <cstdio>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "src/filehand/mini.h"

namespace {

// One entry of the factory table: section, key and value, all held as ini text. The entries point
// at string literals, so nothing here is owned or freed.
struct tstFactoryValue {
  const char* szSection;
  const char* szKey;
  const char* szValue;
};

// The same number as SEASON_CENTRAL_EUROPE, written as text because UpdateIniFile takes string
// values. The compiler does not tie the two together.
constexpr const char* kCentralEurope = "30";  // SEASON_CENTRAL_EUROPE

// Everything else keeps the value a missing key reads as.
constexpr tstFactoryValue kFactoryValues[] = {
    {"GENERAL", "Language", "0"},
    {"GENERAL", "InternalSeason", kCentralEurope},
    {"TIMESOURCE", "SourceType", "1"},  // DCF77 receiver
    {"TIMESOURCE", "SourceSeason", kCentralEurope},
    {"DCF_OUT", "DCF_OutSeason", kCentralEurope},
    {"DCF1_OUT", "DCF_OutSeason", kCentralEurope},
    {"SINEC", "SinecSeason", kCentralEurope},
    {"SWITCH", "Switch_Season", kCentralEurope},
    {"SWITCH", "Switch_lon", "10.000000"},
    {"SWITCH", "Switch_lat", "51.000000"},
    {"SERIAL1_LINE", "SerialSeason", kCentralEurope},
    {"SERIAL2_LINE", "SerialSeason", kCentralEurope},
    {"LINE_1", "Line_Season", kCentralEurope},
    {"LINE_2", "Line_Season", kCentralEurope},
};

// Writes to `path` + ".new` first and then renames it over `path`, so a write that breaks off
// never leaves a half-written file at `path`. On any failure the temporary file is removed and
// false is returned.
bool WriteHostFile(const std::string& path, const ListStruct* ini) {
  const std::string temporary = path + ".new";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) return false;
  bool ok = PrintIniFileToStream(file, ini);
  // fclose runs before `ok` is tested, so the stream is always closed. A failed close counts as a
  // failed write, because buffered data may never have reached the file.
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

// Builds the ini in three steps: the schema defaults of every block of every group, then the
// factory table, then the keys that depend on the variant. A key that appears in several steps is
// written last by the later step. Returns null only when NewIniFile fails.
ListStruct* NewFactoryConfig(bool orbVariant) {
  ListStruct* ini = NewIniFile();
  if (ini == nullptr) return nullptr;
  size_t count = 0;
  const tstCfgGroupSchema* const* groups = ConfigSchema(&count);
  for (size_t g = 0; g < count; ++g) {
    for (size_t b = 0; b < groups[g]->nBlocks; ++b) StoreCfgDefaults(ini, groups[g]->pstBlocks[b]);
  }
  for (const tstFactoryValue& value : kFactoryValues) {
    UpdateIniFile(ini, value.szSection, value.szKey, value.szValue);
  }
  const char* host = orbVariant ? "orb7710" : "lyr7710";
  UpdateIniFile(ini, "NETWORK", "Hostname", host);
  // The sender address is the host name, then "@", then MAIL_DEFAULT_DOMAIN. The temporary string
  // lives until the end of this statement, so its c_str() stays valid during the call.
  UpdateIniFile(ini, "MAIL", "From_addr", (std::string(host) + "@" + MAIL_DEFAULT_DOMAIN).c_str());
  return ini;
}

// Builds the ini once and writes the same content to the configuration file and to its factory
// copy. With a root directory each path is appended to the root and written through WriteHostFile.
// Without one, SaveIniFile writes the device path itself. The ini is disposed whatever the
// outcome.
int WriteFactoryConfig(const char* root, bool orbVariant) {
  ListStruct* ini = NewFactoryConfig(orbVariant);
  if (ini == nullptr) return -1;
  const char* const files[] = {orbVariant ? ORB_CONFIG_FILE : LYR_CONFIG_FILE,
                               orbVariant ? ORB_FACTORY_CONFIG_COPY : LYR_FACTORY_CONFIG_COPY};
  bool ok = true;
  for (const char* file : files) {
    // The write is evaluated before `&& ok`, so the second file is still attempted after the first
    // one fails.
    ok = (root != nullptr ? WriteHostFile(std::string(root) + file, ini) : SaveIniFile(ini, file)) && ok;
  }
  DisposeIniFile(ini);
  return ok ? 0 : -1;
}
