// The value encodings of the configuration file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daemon/config/config_codec.h"

namespace {

// Every case starts from a mask filled with 0x55, so the test can tell whether the decoder touched
// the output. The numbers are hex and not case-sensitive, and extra blanks are skipped. A ninth
// number is ignored. Fewer than eight numbers, an empty text or a word that is not hex is refused.
TEST(MaskCodec, ReadsEightNumbersAndRefusesFewer) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t bytes[8];
  };
  const Case cases[] = {
      {"ff ff ff ff ff ff ff ff", true, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"1 2 3 4 5 6 7 8", true, {1, 2, 3, 4, 5, 6, 7, 8}},
      {" a  B 0 0 0 0 0 80", true, {0x0a, 0x0b, 0, 0, 0, 0, 0, 0x80}},
      {"1 2 3 4 5 6 7 8 9", true, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1 2 3 4 5 6 7", false, {}},
      {"", false, {}},
      {"x 1 2 3 4 5 6 7", false, {}},
  };
  for (const Case& c : cases) {
    uint8_t mask[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(DecodeMask(c.text, mask), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::memcmp(mask, c.bytes, 8), 0) << c.text;
    } else {
      // Only the first byte is checked. In every refused case that byte would have been written
      // first.
      EXPECT_EQ(mask[0], 0x55) << "a malformed mask leaves the bytes: " << c.text;
    }
  }
  // A null text together with a null mask is refused rather than dereferenced.
  EXPECT_FALSE(DecodeMask(nullptr, nullptr));
}

TEST(MaskCodec, WritesLowerCaseHexWithoutLeadingZeros) {
  const uint8_t mask[8] = {0xff, 0x00, 0x0a, 0x10, 0x01, 0xab, 0x80, 0x7f};
  char text[CFG_MASK_TEXT_LEN + 1];
  EncodeMask(mask, text, sizeof text);
  EXPECT_STREQ(text, "ff 0 a 10 1 ab 80 7f");
  const uint8_t all[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EncodeMask(all, text, sizeof text);
  // Eight "ff" plus seven blanks gives 23 characters, the longest text an encoding can produce.
  EXPECT_EQ(std::strlen(text), 23u);
}

// Behaves like strtol: leading blanks are skipped, reading stops at the first non-digit ("12abc"
// gives 12), and a text without digits or a null gives 0. 4294967196 is 2^32 − 100, so casting it
// to uint32_t and then to int32_t gives −100.
TEST(NumberCodec, ReadsAsStrtolAndKeepsUnsigned32BitValues) {
  EXPECT_EQ(DecodeNumber("42"), 42);
  EXPECT_EQ(DecodeNumber(" 7"), 7);
  EXPECT_EQ(DecodeNumber("-1"), -1);
  EXPECT_EQ(DecodeNumber("12abc"), 12);
  EXPECT_EQ(DecodeNumber("abc"), 0);
  EXPECT_EQ(DecodeNumber(nullptr), 0);
  // Written with "%lu", a negative 32-bit value reads back as itself.
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(DecodeNumber("4294967196"))), -100);
}

TEST(TextCodec, CutsToTheField) {
  char field[6];
  CopyTextField(field, sizeof field, "abcdefgh");
  EXPECT_STREQ(field, "abcde");
  CopyTextField(field, sizeof field, "ab");
  EXPECT_STREQ(field, "ab");
  // A six-byte field holds five characters and a terminator: "abcdefgh" is cut to "abcde".
  EXPECT_EQ(field[5], '\0');
}

TEST(TextCodec, SingleLineTexts) {
  EXPECT_TRUE(IsSingleLineText(""));
  EXPECT_TRUE(IsSingleLineText("a value = with blanks"));
  // A byte above 0x7f passes. The refused characters tested are line feed, carriage return, tab
  // and DEL.
  EXPECT_TRUE(IsSingleLineText("Stra\xdf" "e"));
  EXPECT_FALSE(IsSingleLineText("two\nlines"));
  EXPECT_FALSE(IsSingleLineText("cr\r"));
  EXPECT_FALSE(IsSingleLineText("tab\there"));
  EXPECT_FALSE(IsSingleLineText("del\x7f"));
}

// Seconds are formatted in UTC as "hh:mm:ss dd.mm.yy", and every case except 0 is parsed back to
// the same seconds.
TEST(DateCodec, FormatsUtcWithTwoDigitYears) {
  struct Case {
    uint32_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00:00 01.01.70"},
      {946684800, "00:00:00 01.01.00"},
      {1719923696, "12:34:56 02.07.24"},
      {2051222400, "00:00:00 01.01.35"},
  };
  for (const Case& c : cases) {
    char text[CFG_DATE_TEXT_LEN];
    FormatConfigDate(c.seconds, text);
    EXPECT_STREQ(text, c.text);
    uint32_t back = 0;
    // Time 0 formats as year "70", which reads back as 2070 and is refused (see the next test), so
    // it cannot make the round trip.
    if (c.seconds != 0) {
      EXPECT_TRUE(ParseConfigDate(c.text, &back)) << c.text;
      EXPECT_EQ(back, c.seconds) << c.text;
    }
  }
}

TEST(DateCodec, RefusesInvalidDatesAndDatesPastThe32BitTime) {
  uint32_t seconds = 0;
  for (const char* text : {"", "12:00", "24:00:00 01.01.24", "12:60:00 01.01.24", "12:00:60 01.01.24",
                           "12:00:00 00.01.24", "12:00:00 32.01.24", "12:00:00 01.13.24",
                           "00:00:00 01.01.70" /* 2070 */}) {
    EXPECT_FALSE(ParseConfigDate(text, &seconds)) << text;
  }
  // A year of 93 reads as 1993, while 24 and 35 read as 2024 and 2035.
  EXPECT_TRUE(ParseConfigDate("00:00:00 01.01.93", &seconds));
  EXPECT_EQ(seconds, 725846400u);
}

// The expected cuts give the step of each function. Function 1 cuts to 30 s (59→30). Function 2
// keeps the second. Function 3 cuts to 12 s (59→48). Function 4 cuts to 7.5 s with the half second
// rounded up (8, 15, 23, 30, 53). Functions 0, 5 and 255 cut to the whole minute (119→60).
TEST(LineTime, CutToTheStepOfTheImpulseClocks) {
  const uint32_t base = 1719923400;  // a whole minute (and half hour)
  struct Case {
    uint8_t function;
    uint32_t within;  // seconds after the hour
    uint32_t cut;
  };
  const Case cases[] = {
      {1, 59, 30},  {1, 29, 0},   {2, 59, 59},  {3, 59, 48},  {3, 11, 0},  {4, 7, 0},
      {4, 8, 8},    {4, 14, 8},   {4, 15, 15},  {4, 22, 15},  {4, 29, 23}, {4, 37, 30},
      {4, 53, 53},  {0, 59, 0},   {5, 119, 60}, {255, 61, 60},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutLineTime(base + c.within, c.function), base + c.cut)
        << "function " << int(c.function) << " at +" << c.within;
  }
}

}  // namespace
