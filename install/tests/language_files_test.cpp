// The language files: every alarm has a name that fits the 22 characters of
// the alarm log and the display, in both languages; the files are ini files
// with the version entry, the same for both variants; and the kernel
// switches the link supervision writes exist.
#include "install/language_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "install/install_data.h"
#include "sim/testing/sim_root.h"
#include "src/filehand/mini.h"

namespace {

TEST(LanguageFiles, EveryAlarmHasAShortNameOfItsOwn) {
  for (int language = 0; language < install::kLanguageCount; ++language) {
    std::set<std::string> names;
    for (int n = 0; n < 64; ++n) {
      const std::string name = install::AlarmName(language, n);
      EXPECT_FALSE(name.empty()) << language << "/" << n;
      EXPECT_LE(name.size(), 22u) << name;
      EXPECT_EQ(name.find_first_of("=[]\n"), std::string::npos) << name;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), 64u) << "language " << language;
  }
  EXPECT_EQ(install::AlarmName(0, 46), "Alarm 46");
  EXPECT_NE(install::AlarmName(0, 3), install::AlarmName(1, 3));
}

class LanguageFilesRootTest : public sim::SimRootTest {
 protected:
  std::string Read(const char* device_path) {
    std::ifstream in(HostPath(device_path));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(LanguageFilesRootTest, InstalledFilesLoadAsIniFiles) {
  ASSERT_EQ(install::InstallDeviceData(Root()), 0);
  struct Case {
    const char* file;
    const char* version;
    int language;
    const char* antenna;
  };
  const Case cases[] = {{"/orbapp/bin/Language0.res", "ENGLISH V1.00", 0, "Antenna"},
                        {"/orbapp/bin/Language1.res", "DEUTSCH V1.00", 1, "Antenne"},
                        {"/orbapp/bin/LYRLanguage0.res", "ENGLISH V1.00", 0, "Antenna"},
                        {"/orbapp/bin/LYRLanguage1.res", "DEUTSCH V1.00", 1, "Antenne"}};
  for (const Case& c : cases) {
    ListStruct* ini = NewIniFileFromDisk(c.file);
    ASSERT_NE(ini, nullptr) << c.file;
    EXPECT_STREQ(QueryIniFile(ini, "VERSION", "Version"), c.version);
    // The texts of the published NTP source.
    EXPECT_STREQ(QueryIniFile(ini, "TIMEINFO_MENU", "Antenna"), c.antenna) << c.file;
    const char* none = QueryIniFile(ini, "TIMEINFO_MENU", "NoSource");
    EXPECT_TRUE(none != nullptr && none[0] != '\0') << c.file;
    for (int n = 0; n < 64; ++n) {
      const std::string key = "Bit" + std::to_string(n);
      const char* name = QueryIniFile(ini, "ALARMTEXT", key.c_str());
      ASSERT_NE(name, nullptr) << c.file << " " << key;
      EXPECT_EQ(name, install::AlarmName(c.language, n));
    }
    DisposeIniFile(ini);
  }
  EXPECT_EQ(Read("/proc/sys/net/ipv6/conf/eth0/disable_ipv6"), "0\n");
  EXPECT_EQ(Read("/proc/sys/net/ipv6/conf/eth1/disable_ipv6"), "0\n");
}

}  // namespace
