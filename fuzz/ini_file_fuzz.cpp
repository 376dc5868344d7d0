// Fuzz target of the ini reader: arbitrary content of an ini file of the
// device, read as the quartz parameter file and the language file read it
// (both go through the same reader as the configuration file), then the
// loaded ini copied, queried and written out again, and the same file
// searched by the direct look-up.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "daemon/core/feature_set.h"
#include "daemon/core/language_table.h"
#include "daemon/time/quartz_param.h"
#include "fuzz/fuzz_root.h"
#include "src/filehand/mini.h"
#include "src/filehand/pcutils.h"

namespace {

// The quartz file of type 0 and the language file 0 of the ORB variant: the
// same bytes, the language file a link to the quartz file.
constexpr const char* kQuartzFile = "/orbapp/bin/coretype000.conf";
constexpr const char* kLanguageFile = "/orbapp/bin/Language0.res";

void LinkLanguageFile() {
  const std::string link = fuzz::HostPath(kLanguageFile);
  std::remove(link.c_str());
  if (symlink("coretype000.conf", link.c_str()) != 0) std::perror("fuzz: language file link");
}

// Uses what was loaded the way its readers do.
void UseIni(const ListStruct* ini) {
  ListStruct* copy = CopyIniFile(ini);
  if (copy == nullptr) return;
  (void)QueryIniFile(copy, "CORE_PARAM", "fDriftPerVolt");
  (void)IniFileEntryCount(copy);
  if (FILE* sink = std::fopen("/dev/null", "w")) {
    (void)PrintIniFileToStream(sink, copy);
    std::fclose(sink);
  }
  UpdateIniFile(copy, "general", "language", "1");
  RemoveEntryFromIniFile(copy, "alarmtext", "bit0");
  RemoveSectionFromIniFile(copy, "version");
  DisposeIniFile(copy);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  LinkLanguageFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDeviceFile(kQuartzFile, data, size);

  if (ListStruct* ini = NewIniFileFromDisk(kQuartzFile)) {
    UseIni(ini);
    DisposeIniFile(ini);
  }

  // The direct look-up in an ini file, without loading it.
  std::free(GetINI(kQuartzFile, "CORE_PARAM", "fDriftPerVolt"));
  std::free(GetINI(kQuartzFile, "", "Version"));

  tstQuartzConfig quartz{};
  (void)GetQuarzParam(0, &quartz);

  if (InitMenuTables(0)) {
    char name[ALARM_NAME_LEN + 1];
    for (int bit = 0; bit < 64; ++bit) GetAlarmName(bit, name);
    char text[80];
    GetMenuString("VERSION", "Version", text, sizeof text - 1);
  }
  ClearMenuTables();
  fuzz::TrimDeviceLogs();
  return 0;
}
