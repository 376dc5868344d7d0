// Loading the language file of the variant and language, alarm names and
// the fall-back texts of missing entries.
#include "daemon/core/language_table.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/tests/control_fixture.h"
#include "platform/io.h"

namespace {

// Name reads the text of alarm n into a buffer of ALARM_NAME_LEN + 1 bytes, so a name comes back
// with at most ALARM_NAME_LEN characters.
class LanguageTableTest : public ctltest::ControlTest {
 protected:
  static std::string Name(int n) {
    char name[ALARM_NAME_LEN + 1];
    GetAlarmName(n, name);
    return name;
  }
};

TEST_F(LanguageTableTest, VariantAndLanguageChooseTheFile) {
  // Each file marked so that the one loaded shows.
  struct Case {
    uint32_t features;
    int language;
    const char* file;
  };
  const Case cases[] = {{PROD_FEATURE_BASE | PROD_FEATURE_ORB, 0, "/orbapp/bin/Language0.res"},
                        {PROD_FEATURE_BASE | PROD_FEATURE_ORB, 1, "/orbapp/bin/Language1.res"},
                        {PROD_FEATURE_BASE | PROD_FEATURE_LYR, 0, "/orbapp/bin/LYRLanguage0.res"},
                        {PROD_FEATURE_BASE | PROD_FEATURE_LYR, 1, "/orbapp/bin/LYRLanguage1.res"}};
  // Every file names alarm 9 after its own path, so the name read back shows which file the
  // feature set and language chose. The expected text is cut to ALARM_NAME_LEN because the paths
  // are longer.
  for (const Case& c : cases) WriteFile(c.file, std::string("[ALARMTEXT]\nBit9=") + c.file + "\n");
  for (const Case& c : cases) {
    // The feature set is a global that InitMenuTables reads, so it is set before each load.
    lProdORBFeatureSet = c.features;
    ASSERT_TRUE(InitMenuTables(c.language)) << c.file;
    EXPECT_EQ(Name(9), std::string(c.file).substr(0, ALARM_NAME_LEN)) << c.file;
  }
}

TEST_F(LanguageTableTest, InstalledFilesNameTheAlarms) {
  ASSERT_TRUE(InitMenuTables(0));
  EXPECT_EQ(Name(2), "Power fail input 1");
  EXPECT_EQ(Name(63), "Alarm 63");
  char version[28];
  GetMenuString("VERSION", "Version", version, 27);
  EXPECT_STREQ(version, "ENGLISH V1.00");
  ASSERT_TRUE(InitMenuTables(1));
  EXPECT_EQ(Name(2), "Netzausfall Eingang 1");
}

// The failed load reports on stdout and keeps the table loaded before it, as the English name read
// afterwards shows.
TEST_F(LanguageTableTest, MissingFileFailsAndKeepsTheTableLoadedBefore) {
  ASSERT_TRUE(InitMenuTables(0));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(InitMenuTables(7));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "InitMenuTables 2: no Language file Nbr 7\n");
  EXPECT_EQ(Name(2), "Power fail input 1");
}

TEST_F(LanguageTableTest, LongNamesAreCutMissingOnesEmpty) {
  WriteFile("/orbapp/bin/Language0.res",
            "[ALARMTEXT]\nBit1=A name much longer than the display\n[MENU]\nShort=ok\n");
  ASSERT_TRUE(InitMenuTables(0));
  // The name is cut to 22 characters, the display length used by Name; alarm 2 has no entry and
  // reads empty.
  EXPECT_EQ(Name(1), "A name much longer tha");
  EXPECT_EQ(Name(2), "");
  char text[40];
  // The fallback text is 23 characters long. It fits a length of 30, but with 22 the result is
  // empty rather than cut.
  GetMenuString("MENU", "Missing", text, 30);
  EXPECT_STREQ(text, "No menu entry available");
  GetMenuString("MENU", "Missing", text, 22);
  EXPECT_STREQ(text, "");
  // After clearing, names read empty and the table pointer is null.
  ClearMenuTables();
  EXPECT_EQ(Name(1), "");
  EXPECT_EQ(pLanguageTable.load(), nullptr);
}

}  // namespace
