// Ini files on the device's storage: loading, saving, direct lookups.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/io.h"
#include "sim/testing/sim_root.h"
#include "src/filehand/mini.h"
#include "src/filehand/pcutils.h"
#include "src/filehand/tests/ini_text.h"

namespace {

using filehand_test::IniText;

// Device path of the configuration file these tests load and save. It is reached through the
// simulated root, so host-side calls such as chmod need HostPath(kConf).
constexpr const char* kConf = "/etc/orb7710.conf";

class IniFileTest : public sim::SimRootTest {
 protected:
  // The base SetUp runs first so the simulated root exists before /etc is made in it. Files under
  // kConf can only be written once that folder exists.
  void SetUp() override {
    sim::SimRootTest::SetUp();
    plat::Mkdir("/etc", 0755);
  }

  // The ini loaded from a file of the given content, as it would be saved.
  std::string LoadedText(const std::string& content) {
    // Each call overwrites the same file, so every case in a table starts from its own content
    // only.
    WriteFile(kConf, content);
    ListStruct* ini = NewIniFileFromDisk(kConf);
    // A failed load returns this marker text instead, so a load failure shows up as a mismatch in
    // the case table rather than a crash.
    if (ini == nullptr) return "<load failed>";
    std::string text = IniText(ini);
    DisposeIniFile(ini);
    return text;
  }
};

TEST_F(IniFileTest, LoadingLines) {
  // The saved forms show the layout. The unnamed section has no header and comes first, and each
  // section with entries ends with an empty line. An empty named section is a bare header. A
  // repeated key keeps its first place but takes the last value. For example, " \tKey \t=  v a l
  // \t\r\n" gives key "key" and value "  v a l  \t": the blanks around the key are trimmed and the
  // carriage return is dropped.
  const struct {
    const char* name;
    std::string content;
    std::string saved;
  } cases[] = {
      {"blank after '=' kept", "Language = 1\n", "language= 1\n\n"},
      {"header trimmed, lower case", "[ General ]\nA=1\n", "[general]\na=1\n\n"},
      {"first '=' splits", "a==b\n", "a==b\n\n"},
      {"ignored lines", "=x\n#a=b\nx\n[]\n\n  \t\n# [s]\n", ""},
      {"repeated key", "k=1\nj=2\nK=3\n", "k=3\nj=2\n\n"},
      {"same header merges", "[s]\na=1\n[t]\nb=2\n[S]\nc=3\n", "[s]\na=1\nc=3\n\n[t]\nb=2\n\n"},
      {"entries before first header", "x=1\n[s]\ny=2\n", "x=1\n\n[s]\ny=2\n\n"},
      {"empty sections", "[e]\n[f]\nz=1\n", "[e]\n[f]\nz=1\n\n"},
      {"blank key edges, value verbatim", " \tKey \t=  v a l  \t\r\n", "key=  v a l  \t\n\n"},
      {"line breaks removed anywhere", "a=b\rc\fd\n", "a=bcd\n\n"},
      {"empty value", "a=\n", "a=\n\n"},
      {"no final line feed", "[s]\na=1", "[s]\na=1\n\n"},
      {"indented header with trailing blanks", "  [Net] \t\nip=1\n", "[net]\nip=1\n\n"},
      {"blank header is the unnamed section", "[s]\na=1\n[ ]\nb=2\n", "b=2\n\n[s]\na=1\n\n"},
      {"bracket line with '=' is an entry", "[a=b]\n", "[a=b]\n\n"},
      {"Latin-1 key lower-cased", "\xC4PFEL=\xC4\n", "\xE4pfel=\xC4\n\n"},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    // The case name is streamed into the failure message because nothing else shows which row of
    // the table failed.
    EXPECT_EQ(LoadedText(c.content), c.saved) << c.name;
  }
}

TEST_F(IniFileTest, LoadedValuesAnswerQueries) {
  // Keys before the first header belong to the unnamed section, which is queried with an empty
  // section name. The blank after "Language =" stays in the value.
  WriteFile(kConf, "top=1\n[GENERAL]\nLanguage = 1\n[net]\nIP=10.1.1.1\n");
  ListStruct* ini = NewIniFileFromDisk(kConf);
  ASSERT_NE(ini, nullptr);
  EXPECT_STREQ(QueryIniFile(ini, "", "top"), "1");
  EXPECT_STREQ(QueryIniFile(ini, "General", "LANGUAGE"), " 1");
  EXPECT_STREQ(QueryIniFile(ini, "NET", "ip"), "10.1.1.1");
  EXPECT_EQ(QueryIniFile(ini, "net", "top"), nullptr);
  // Three entries: top, language and ip. Sections themselves are not counted.
  EXPECT_EQ(IniFileEntryCount(ini), 3);
  // A second file adds to the same ini: known sections merge.
  WriteFile("/etc/more.conf", "[net]\nmask=255.0.0.0\nip=10.2.2.2\n");
  // LoadIniFile returns the ini it was given on success. The second file adds mask and replaces
  // ip, so the count grows from 3 to 4.
  EXPECT_EQ(LoadIniFile(ini, "/etc/more.conf"), ini);
  EXPECT_STREQ(QueryIniFile(ini, "net", "ip"), "10.2.2.2");
  EXPECT_EQ(IniFileEntryCount(ini), 4);
  DisposeIniFile(ini);
}

TEST_F(IniFileTest, MissingFileFailsToLoad) {
  // An absent file gives null, not an empty ini.
  EXPECT_EQ(NewIniFileFromDisk("/etc/missing.conf"), nullptr);
  ListStruct* ini = NewIniFile();
  EXPECT_EQ(LoadIniFile(ini, "/etc/missing.conf"), nullptr);
  // The unnamed section is registered before the file is opened.
  ASSERT_EQ(TableSize(ini), 1);
  EXPECT_STREQ(static_cast<TableEntryStruct*>(FirstNode(ini)->element)->name, "");
  DisposeIniFile(ini);
}

TEST_F(IniFileTest, FolderInPlaceOfTheFileFailsToLoad) {
  // A directory at the file's path exists but cannot be read as an ini, so the load fails with
  // null.
  ASSERT_EQ(plat::Mkdir("/etc/folder.conf", 0755), 0);
  EXPECT_EQ(NewIniFileFromDisk("/etc/folder.conf"), nullptr);
}

TEST_F(IniFileTest, CopyIsEqualAndIndependent) {
  // The source covers the unnamed section, a value holding '=', an empty named section and an
  // empty value, so the copy must keep each of these kinds.
  WriteFile(kConf, "top=1\n[general]\nlanguage= 1\npassword=a=b\n[empty]\n[net]\nip=\n");
  ListStruct* ini = NewIniFileFromDisk(kConf);
  ASSERT_NE(ini, nullptr);
  ListStruct* copy = CopyIniFile(ini);
  ASSERT_NE(copy, nullptr);
  const std::string original = IniText(ini);
  EXPECT_EQ(IniText(copy), original);
  EXPECT_EQ(IniFileEntryCount(copy), IniFileEntryCount(ini));

  // Changing or freeing the copy leaves the original as it was.
  ASSERT_TRUE(UpdateIniFile(copy, "general", "language", "2"));
  ASSERT_TRUE(UpdateIniFile(copy, "new", "k", "v"));
  EXPECT_STREQ(QueryIniFile(ini, "general", "language"), " 1");
  EXPECT_EQ(QueryIniFile(ini, "new", "k"), nullptr);
  DisposeIniFile(copy);
  EXPECT_EQ(IniText(ini), original);

  // Copying a freshly made ini must still give a table, and that table holds nothing.
  ListStruct* empty = NewIniFile();
  ListStruct* empty_copy = CopyIniFile(empty);
  ASSERT_NE(empty_copy, nullptr);
  EXPECT_EQ(TableSize(empty_copy), 0);
  DisposeIniFile(empty_copy);
  DisposeIniFile(empty);
  DisposeIniFile(ini);
}

TEST_F(IniFileTest, SaveAndLoadAgain) {
  ListStruct* ini = NewIniFile();
  ASSERT_TRUE(UpdateIniFile(ini, "GENERAL", "Password", "S3cr=t x"));
  ASSERT_TRUE(UpdateIniFile(ini, "", "Version", "7"));
  ASSERT_TRUE(UpdateIniFile(ini, "Time", "Season", " 12 "));
  ASSERT_TRUE(UpdateIniFile(ini, "empty", "gone", "1"));
  // Removing the only entry leaves its section behind, and it is saved as a bare "[empty]" header
  // with no blank line after it.
  ASSERT_TRUE(RemoveEntryFromIniFile(ini, "empty", "gone"));
  ASSERT_TRUE(UpdateIniFile(ini, "general", "Language", ""));
  ASSERT_TRUE(SaveIniFile(ini, kConf));
  // The unnamed section is written first even though it was added second. Names are stored in
  // lower case, and values keep their blanks and '=' characters.
  EXPECT_EQ(ReadFile(kConf),
            "version=7\n\n"
            "[general]\npassword=S3cr=t x\nlanguage=\n\n"
            "[time]\nseason= 12 \n\n"
            "[empty]\n");
  ListStruct* again = NewIniFileFromDisk(kConf);
  ASSERT_NE(again, nullptr);
  // Saving and then loading reproduces the same text, so the format round-trips for these entries.
  EXPECT_EQ(IniText(again), IniText(ini));
  EXPECT_STREQ(QueryIniFile(again, "general", "PASSWORD"), "S3cr=t x");

  // A later save replaces the whole file and keeps its permissions.
  ASSERT_EQ(chmod(HostPath(kConf).c_str(), 0600), 0);
  ClearIniFile(ini);
  // After ClearIniFile the ini has no sections, so the save writes an empty file over the earlier
  // content.
  ASSERT_TRUE(SaveIniFile(ini, kConf));
  EXPECT_EQ(ReadFile(kConf), "");
  struct stat st;
  ASSERT_EQ(plat::Stat(kConf, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  DisposeIniFile(again);
  DisposeIniFile(ini);
}

TEST_F(IniFileTest, GetINIReadsTheFileDirectly) {
  // The file mixes CRLF line ends, blanks around header and key names, a key before any header, a
  // section named NETWORK beside net, and a second spelling of ip inside net.
  WriteFile(kConf,
            "ip=0.0.0.0\n"
            "[NETWORK]\nip=1.1.1.1\n"
            "[ net ]\r\n Mask = 255.0.0.0 \r\nip=2.2.2.2\nIp=3.3.3.3\n"
            "[other]\nip=4.4.4.4\nonly=x\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;  // null: not found
  } cases[] = {
      {"NET", "IP", "2.2.2.2"},  // not the key before the first header, not NETWORK
      {" net ", " ip ", "2.2.2.2"},
      {"net", "mask", " 255.0.0.0 "},  // value as it stands
      {"network", "ip", "1.1.1.1"},
      {"other", "IP", "4.4.4.4"},
      {"net", "only", nullptr},  // the next header ends the section
      {"missing", "ip", nullptr},
      {"net", "absent", nullptr},
      {nullptr, "ip", "0.0.0.0"},  // no section: the first match anywhere
      {"", "only", "x"},
      {"  ", "MASK", " 255.0.0.0 "},
  };
  for (const auto& c : cases) {
    // GetINI returns a heap string owned by the caller. It is freed in both branches because free
    // of null does nothing.
    char* value = GetINI(kConf, c.section, c.key);
    SCOPED_TRACE(std::string(c.section ? c.section : "<null>") + "/" + c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    }
    free(value);
  }
  // A missing file gives null rather than an error of another kind.
  EXPECT_EQ(GetINI("/etc/missing.conf", nullptr, "ip"), nullptr);
}

}  // namespace
