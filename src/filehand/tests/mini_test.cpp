// Ini files in memory: sections, keys, case, removal, the written form, and
// ReadString on streams.
#include "src/filehand/mini.h"

#include <gtest/gtest.h>

#include <string>

#include "src/filehand/pcutils.h"
#include "src/filehand/tests/ini_text.h"

namespace {

using filehand_test::IniText;
using filehand_test::ReadAllLines;

// Each test gets a fresh ini, which is disposed after the test even if its assertions failed.
class IniMemory : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = NewIniFile(); }
  void TearDown() override { DisposeIniFile(ini_); }
  ListStruct* ini_ = nullptr;
};

TEST_F(IniMemory, SectionAndKeyNamesAreCaseInsensitiveValuesVerbatim) {
  // The stored names are lower case, as the text shows. The value keeps its leading blank and its
  // '=' exactly.
  ASSERT_TRUE(UpdateIniFile(ini_, "GENERAL", "Password", " Se=cret "));
  EXPECT_STREQ(QueryIniFile(ini_, "general", "PASSWORD"), " Se=cret ");
  EXPECT_STREQ(QueryIniFile(ini_, "General", "password"), " Se=cret ");
  EXPECT_EQ(IniText(ini_), "[general]\npassword= Se=cret \n\n");
  // A second update of differently spelt names changes the same entry.
  ASSERT_TRUE(UpdateIniFile(ini_, "general", "PASSWORD", "v2"));
  EXPECT_EQ(IniFileEntryCount(ini_), 1);
  EXPECT_STREQ(QueryIniFile(ini_, "GENERAL", "password"), "v2");
}

TEST_F(IniMemory, QueryOfMissingThingsGivesNull) {
  ASSERT_TRUE(UpdateIniFile(ini_, "net", "ip", "10.0.0.1"));
  ASSERT_TRUE(UpdateIniFile(ini_, "", "top", "1"));
  EXPECT_STREQ(QueryIniFile(ini_, "", "TOP"), "1");
  EXPECT_EQ(QueryIniFile(ini_, "net", "mask"), nullptr);
  EXPECT_EQ(QueryIniFile(ini_, "network", "ip"), nullptr);
  EXPECT_EQ(QueryIniFile(ini_, "", "ip"), nullptr);
  EXPECT_EQ(QueryIniFile(ini_, "net", "top"), nullptr);
  // A null ini, section or key each give null instead of aborting, unlike the preconditions
  // checked in the death test.
  EXPECT_EQ(QueryIniFile(nullptr, "net", "ip"), nullptr);
  EXPECT_EQ(QueryIniFile(ini_, nullptr, "ip"), nullptr);
  EXPECT_EQ(QueryIniFile(ini_, "net", nullptr), nullptr);
}

TEST_F(IniMemory, WrittenFormUnnamedFirstThenSectionsInCreationOrder) {
  // The written order is the order in which named sections were created, with the unnamed section
  // always first no matter when it was created.
  ASSERT_TRUE(UpdateIniFile(ini_, "zeta", "k", "1"));
  ASSERT_TRUE(UpdateIniFile(ini_, "", "early", "e"));
  ASSERT_TRUE(UpdateIniFile(ini_, "alpha", "b", "2"));
  ASSERT_TRUE(UpdateIniFile(ini_, "alpha", "a", ""));
  ASSERT_TRUE(UpdateIniFile(ini_, "zeta", "k", "3"));  // keeps its position
  ASSERT_TRUE(UpdateIniFile(ini_, "empty", "x", "1"));
  ASSERT_TRUE(RemoveEntryFromIniFile(ini_, "EMPTY", "X"));
  EXPECT_EQ(IniText(ini_),
            "early=e\n\n"
            "[zeta]\nk=3\n\n"
            "[alpha]\nb=2\na=\n\n"
            "[empty]\n");
  // Four entries remain: k, early, b and a. The removed x is gone, while its section stays.
  EXPECT_EQ(IniFileEntryCount(ini_), 4);
}

TEST_F(IniMemory, NothingWrittenWithoutSectionsOrEntries) {
  EXPECT_EQ(IniText(ini_), "");
  ASSERT_TRUE(UpdateIniFile(ini_, "", "k", "v"));
  ASSERT_TRUE(RemoveEntryFromIniFile(ini_, "", "k"));
  EXPECT_EQ(IniText(ini_), "");  // an empty unnamed section leaves no line
  // The count also reads zero after the only entry is removed.
  EXPECT_EQ(IniFileEntryCount(ini_), 0);
}

TEST_F(IniMemory, RemovingEntriesAndSections) {
  ASSERT_TRUE(UpdateIniFile(ini_, "general", "a", "1"));
  ASSERT_TRUE(UpdateIniFile(ini_, "general", "b", "2"));
  ASSERT_TRUE(UpdateIniFile(ini_, "time", "c", "3"));
  EXPECT_TRUE(RemoveEntryFromIniFile(ini_, "General", "A"));
  // Removing a key that is missing from an existing section still reports true; only a missing
  // section gives false.
  EXPECT_TRUE(RemoveEntryFromIniFile(ini_, "general", "missing"));
  EXPECT_FALSE(RemoveEntryFromIniFile(ini_, "nosuch", "b"));
  EXPECT_EQ(QueryIniFile(ini_, "general", "a"), nullptr);
  EXPECT_EQ(IniFileEntryCount(ini_), 2);

  // Section names are matched as stored, in lower case.
  RemoveSectionFromIniFile(ini_, "GENERAL");
  EXPECT_STREQ(QueryIniFile(ini_, "general", "b"), "2");
  // Section removal drops the whole section. Because no unnamed section was ever created here, one
  // table entry, time, remains.
  RemoveSectionFromIniFile(ini_, "general");
  EXPECT_EQ(QueryIniFile(ini_, "general", "b"), nullptr);
  EXPECT_EQ(TableSize(ini_), 1);
  EXPECT_EQ(IniText(ini_), "[time]\nc=3\n\n");

  // ClearIniFile removes every section, yet the ini accepts new updates afterwards.
  ClearIniFile(ini_);
  EXPECT_EQ(TableSize(ini_), 0);
  EXPECT_EQ(IniFileEntryCount(ini_), 0);
  ASSERT_TRUE(UpdateIniFile(ini_, "time", "c", "4"));
  EXPECT_EQ(IniText(ini_), "[time]\nc=4\n\n");
}

// A stream that refuses every write holding "FAIL" and records the others.
ssize_t RecordWrite(void* cookie, const char* data, size_t size) {
  // With buffering turned off in the test, each write the printer makes arrives as its own chunk,
  // so only the chunk holding FAIL is refused.
  std::string chunk(data, size);
  if (chunk.find("FAIL") != std::string::npos) return 0;  // 0 reports an error
  *static_cast<std::string*>(cookie) += chunk;
  return static_cast<ssize_t>(size);
}

TEST_F(IniMemory, WriteFailureStopsEntriesButNotHeaders) {
  ASSERT_TRUE(UpdateIniFile(ini_, "a", "k", "1"));
  ASSERT_TRUE(UpdateIniFile(ini_, "a", "bad", "FAIL"));
  ASSERT_TRUE(UpdateIniFile(ini_, "b", "k", "2"));
  ASSERT_TRUE(UpdateIniFile(ini_, "c", "k", "3"));
  std::string written;
  cookie_io_functions_t io = {nullptr, RecordWrite, nullptr, nullptr};
  FILE* stream = fopencookie(&written, "w", io);
  ASSERT_NE(stream, nullptr);
  setvbuf(stream, nullptr, _IONBF, 0);
  EXPECT_FALSE(PrintIniFileToStream(stream, ini_));
  fclose(stream);
  // After the refused write, no further entry lines or blank separators appear, yet every later
  // header is still written, and the function reports false.
  EXPECT_EQ(written, "[a]\nk=1\n[b]\n[c]\n");
}

// Each returned line keeps its line feed and any carriage return. A final line without a feed gets
// one added, and an empty stream gives no lines.
TEST(ReadString, LinesOfAnyLength) {
  const std::string longLine(1000, 'x');
  const struct {
    std::string text;
    std::string lines;
    int count;
  } cases[] = {
      {"", "", 0},
      {"a\nb\n", "a\n|b\n|", 2},
      {"last without feed", "last without feed\n|", 1},
      {"\n\nx", "\n|\n|x\n|", 3},
      {"1234567\n12345678\n", "1234567\n|12345678\n|", 2},  // around the first growth
      {"cr\r\n", "cr\r\n|", 1},
      {longLine + "\n" + longLine, longLine + "\n|" + longLine + "\n|", 2},
  };
  for (const auto& c : cases) {
    int count = 0;
    // ReadAllLines joins the lines with '|' after each, so the count and the text are checked
    // separately.
    EXPECT_EQ(ReadAllLines(c.text, &count), c.lines);
    EXPECT_EQ(count, c.count);
  }
}

TEST(IniDeathTest, PreconditionsAbort) {
  ListStruct* ini = NewIniFile();
  // Each failed precondition aborts with a message holding the name of the argument concerned.
  EXPECT_DEATH(UpdateIniFile(ini, "s", "k", nullptr), "value");
  EXPECT_DEATH(RemoveEntryFromIniFile(ini, "s", nullptr), "key");
  EXPECT_DEATH(RemoveSectionFromIniFile(ini, nullptr), "section");
  EXPECT_DEATH(SaveIniFile(ini, ""), "filename");
  EXPECT_DEATH(LoadIniFile(nullptr, "/etc/x"), "ini");
  EXPECT_DEATH(ReadString(nullptr), "stream");
  EXPECT_DEATH(GetINI("/etc/x", "s", nullptr), "key");
  DisposeIniFile(ini);
}

}  // namespace
