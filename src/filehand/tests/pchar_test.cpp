// Heap-string functions: boundaries of indices, sets and conversions.
#include "src/filehand/pchar.h"

#include "platform/clock.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes ownership of a result string; "<null>" for a null result.
std::string Take(char* s) {
  // Gives "<null>" for a null result so the tables can expect a missing result as an ordinary
  // string.
  if (s == nullptr) return "<null>";
  std::string out(s);
  free(s);
  return out;
}

struct SliceCase {
  const char* s;
  int start;
  int count;
  const char* copy;     // Copy(s, start, count)
  const char* deleted;  // Delete(s, start, count)
};

TEST(PChar, CopyDeleteGrab) {
  // The count is clamped to the string's end, so (4, 10) on "abcdef" gives "ef". A start at or
  // past the end makes Copy give null, while Delete returns the string unchanged.
  const SliceCase cases[] = {
      {"abcdef", 0, 3, "abc", "def"},
      {"abcdef", 2, 2, "cd", "abef"},
      {"abcdef", 4, 10, "ef", "abcd"},
      {"abcdef", 5, 1, "f", "abcde"},
      {"abcdef", 1, 0, "", "abcdef"},
      {"abcdef", 6, 1, "<null>", "abcdef"},
      {"abcdef", 9, 2, "<null>", "abcdef"},
      {"", 0, 1, "<null>", ""},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " " + std::to_string(c.start) + "," + std::to_string(c.count));
    EXPECT_EQ(Take(Copy(c.s, c.start, c.count)), c.copy);
    EXPECT_EQ(Take(Delete(c.s, c.start, c.count)), c.deleted);
    char* s = strdup(c.s);
    // Grab returns what Copy would and cuts the same slice out of s in place, so s is left as
    // Delete's result.
    EXPECT_EQ(Take(Grab(s, c.start, c.count)), c.copy);
    EXPECT_STREQ(s, c.deleted);
    // DoDelete works in place and returns its own argument. Deleting zero characters changes
    // nothing.
    EXPECT_EQ(DoDelete(s, 0, 0), s);
    EXPECT_STREQ(s, c.deleted);
    free(s);
  }
  EXPECT_EQ(Copy(nullptr, 0, 1), nullptr);
  EXPECT_EQ(Delete(nullptr, 0, 1), nullptr);
}

TEST(PChar, Concatenation) {
  const char* a = "ab";
  const char* b = "cd";
  EXPECT_EQ(Take(Concatenated(a, b)), "abcd");
  // With one side missing the other pointer itself comes back.
  EXPECT_EQ(Concatenated(a, nullptr), a);
  EXPECT_EQ(Concatenated(nullptr, b), b);
  EXPECT_EQ(Concatenated(nullptr, nullptr), nullptr);
  // Null and empty pieces are skipped. The count must match the number of strings passed after it.
  EXPECT_EQ(Take(ConcatenatedStrings(4, "x", static_cast<const char*>(nullptr), "", "yz")), "xyz");
  EXPECT_EQ(Take(ConcatenatedStrings(1, "only")), "only");
  EXPECT_EQ(ConcatenatedStrings(0), nullptr);
  // When no non-empty piece remains, the result is null rather than an empty string.
  EXPECT_EQ(ConcatenatedStrings(2, "", ""), nullptr);
  EXPECT_EQ(Take(EnsureEndsWith("/etc", '/')), "/etc/");
  EXPECT_EQ(Take(EnsureEndsWith("/etc/", '/')), "/etc/");
  // An empty path still gets the character appended.
  EXPECT_EQ(Take(EnsureEndsWith("", '/')), "/");
  EXPECT_EQ(EnsureEndsWith(nullptr, '/'), nullptr);
  EXPECT_EQ(Take(MallocPChar("")), "");
  EXPECT_EQ(MallocPChar(nullptr), nullptr);
}

TEST(PChar, Searching) {
  EXPECT_EQ(IndexOf('=', "a=b=c"), 1);
  EXPECT_EQ(IndexOfLast('=', "a=b=c"), 3);
  EXPECT_EQ(IndexOf('x', "a=b"), -1);
  EXPECT_EQ(IndexOfLast('x', "a=b"), -1);
  EXPECT_EQ(IndexOf('a', nullptr), -1);
  EXPECT_EQ(IndexOfPChar("bc", "abcbc"), 1);
  EXPECT_EQ(IndexOfPChar("cd", "abc"), -1);
  // An empty pattern is never reported as found.
  EXPECT_EQ(IndexOfPChar("", "abc"), -1);
  EXPECT_EQ(IndexOfPChar("a", nullptr), -1);
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_FALSE(StartsWith("abc", "b"));
  EXPECT_TRUE(EndsWith("abc", "bc"));
  EXPECT_TRUE(EndsWith("abc", ""));
  EXPECT_FALSE(EndsWith("bc", "abc"));
  EXPECT_FALSE(EndsWith("abc", "b"));
  EXPECT_EQ(Take(LeftOf('=', "key=val=x")), "key");
  EXPECT_EQ(Take(RightOf('=', "key=val=x")), "val=x");
  EXPECT_EQ(Take(LeftOf('=', "=x")), "");
  EXPECT_EQ(Take(RightOf('=', "x=")), "");
  // Without the separator both functions give null. With the separator at an edge, they give an
  // empty string instead.
  EXPECT_EQ(LeftOf('=', "x"), nullptr);
  EXPECT_EQ(RightOf('=', "x"), nullptr);
  EXPECT_EQ(LeftOf('=', nullptr), nullptr);
}

TEST(PChar, Trimming) {
  // TrimEmbeddedChars removes characters of the set everywhere, not only at the ends. An empty set
  // leaves every string unchanged.
  struct {
    const char* set;
    const char* s;
    const char* leading;
    const char* trailing;
    const char* both;
    const char* embedded;
  } cases[] = {
      {" \t", " \t a b \t ", "a b \t ", " \t a b", "a b", "ab"},
      {"x", "xxaxbxx", "axbxx", "xxaxb", "axb", "ab"},
      {"x", "xxx", "", "", "", ""},
      {"x", "abc", "abc", "abc", "abc", "abc"},
      {"", " a ", " a ", " a ", " a ", " a "},
      {"ab", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.set + "] '" + c.s + "'");
    EXPECT_EQ(Take(TrimLeadingChars(c.set, c.s)), c.leading);
    EXPECT_EQ(Take(TrimTrailingChars(c.set, c.s)), c.trailing);
    EXPECT_EQ(Take(TrimChars(c.set, c.s)), c.both);
    EXPECT_EQ(Take(TrimEmbeddedChars(c.set, c.s)), c.embedded);
    char* s = strdup(c.s);
    // DoTrimChars trims in place, returns its argument, and matches TrimChars.
    EXPECT_EQ(DoTrimChars(c.set, s), s);
    EXPECT_STREQ(s, c.both);
    free(s);
  }
  // Trim's blank set covers space, tab, carriage return, line feed and form feed, but not letters
  // such as 'v'.
  EXPECT_EQ(Take(Trim(" \t\r\n\fv a\f\n\r\t ")), "v a");
  EXPECT_EQ(Trim(nullptr), nullptr);
  EXPECT_EQ(DoTrim(nullptr), nullptr);
}

TEST(PChar, ReplaceAll) {
  struct {
    const char* oldText;
    const char* newText;
    const char* text;
    const char* result;
  } cases[] = {
      {"ab", "x", "abcabab", "xcxx"},
      {"aa", "b", "aaaaa", "bba"},  // non-overlapping, from the left
      {"a", "aa", "aba", "aabaa"},  // the inserted text is not searched again
      {"x", "y", "abc", "abc"},
      {"", "y", "abc", "abc"},
      {"a", "", "banana", "bnn"},
      {"a", "b", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Take(ReplaceAll(c.oldText, c.newText, c.text)), c.result) << c.text;
  }
  EXPECT_EQ(ReplaceAll(nullptr, "a", "b"), nullptr);
  EXPECT_EQ(ReplaceAll("a", nullptr, "b"), nullptr);
  EXPECT_EQ(ReplaceAll("a", "b", nullptr), nullptr);
}

TEST(PChar, CaseConversionOfAsciiAndLatin1) {
  EXPECT_EQ(Take(LowerCase("Hello, World 09[]@`{")), "hello, world 09[]@`{");
  EXPECT_EQ(Take(UpperCase("Hello, World 09[]@`{")), "HELLO, WORLD 09[]@`{");
  EXPECT_EQ(LowerCase(nullptr), nullptr);
  // Only these capital codes and their partners 32 higher convert, and every other code from 128
  // to 255 stays as it is. For example, 196 lowers to 228 and 228 uppers to 196, while 194 is
  // absent and is unchanged either way.
  const int converted[] = {192, 193, 195, 196, 197, 198, 199, 200, 201, 203, 204, 205,
                           206, 207, 209, 210, 211, 213, 214, 217, 218, 220, 221};
  for (int code = 128; code < 256; ++code) {
    bool isCapital = false;
    bool isSmall = false;
    for (int c : converted) {
      isCapital = isCapital || code == c;
      isSmall = isSmall || code == c + 32;
    }
    char text[2] = {static_cast<char>(code), '\0'};
    int lower = static_cast<unsigned char>(Take(LowerCase(text))[0]);
    int upper = static_cast<unsigned char>(Take(UpperCase(text))[0]);
    EXPECT_EQ(lower, isCapital ? code + 32 : code) << code;
    EXPECT_EQ(upper, isSmall ? code - 32 : code) << code;
  }
}

TEST(PChar, NumbersAndDates) {
  struct {
    const char* s;
    int value;
  } cases[] = {
      {"0", 0},           {"123", 123},
      {"  42", 42},       {"+7", 7},
      {"-5", -5},         {"4294967295", -1},
      {"2147483648", -2147483647 - 1},
      {"4294967296", -1},  // saturates as on the 32-bit board
      {"99999999999999999999999", -1},
      {"12abc", 99},      {"12 ", 99},
      {"", 99},           {" ", 99},
      {"abc", 99},        {"-", 99},
      {"0x10", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(PCharToIntDef(c.s, 99), c.value) << c.s;
  EXPECT_EQ(PCharToIntDef(nullptr, 99), 99);

  EXPECT_EQ(Take(IntToPChar(0)), "0");
  EXPECT_EQ(Take(IntToPChar(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(Take(IntToPChar(65534)), "65534");

  // struct tm counts years from 1900 and months from zero, so these fields mean 29 February 2024.
  // Each field prints zero-padded, so 7:5:9 becomes 07:05:09.
  struct tm tm = {};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 7;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  EXPECT_EQ(Take(DateTime(&tm)), "2024-02-29 07:05:09");
  EXPECT_EQ(DateTime(nullptr), nullptr);
}

// The current time comes from the device clock.
class PCharDeviceTest : public sim::SimRootTest {};

// The clock may tick between the two reads of plat::Time, so DateTimeNow must equal the local time
// formatted from one of them.
TEST_F(PCharDeviceTest, DateTimeNowIsLocalDeviceTime) {
  time_t before = plat::Time();
  std::string now = Take(DateTimeNow());
  time_t after = plat::Time();
  struct tm tm;
  std::string expected[2];
  expected[0] = Take(DateTime(localtime_r(&before, &tm)));
  expected[1] = Take(DateTime(localtime_r(&after, &tm)));
  EXPECT_TRUE(now == expected[0] || now == expected[1]) << now;
}

TEST(PCharDeathTest, PreconditionsAbort) {
  // A negative index or count, a null string for StartsWith and a negative string count each abort
  // with a message naming the argument.
  EXPECT_DEATH(Copy("abc", -1, 1), "startIndex");
  EXPECT_DEATH(Copy("abc", 0, -1), "count");
  EXPECT_DEATH(StartsWith(nullptr, "a"), "nullptr");
  EXPECT_DEATH(ConcatenatedStrings(-1), "stringCount");
}

}  // namespace
