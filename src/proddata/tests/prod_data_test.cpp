// Production data: the one-line text form, read back into the record.
#include "src/proddata/prod_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "sim/testing/sim_root.h"

namespace {

constexpr const char* kFile = "/ram/ProductVersion.txt";

// Unlike StoreFieldText, SetField stops at the field width, not at a zero, so a text as long as
// the field leaves no terminator: "35041200" fills all 8 bytes of szArtNbr.
template <size_t N>
void SetField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A record whose production and article numbers fill their fields (no zero).
tstProdData FullRecord() {
  // Zero-initialised so abyUnused is zero, as in the record GetProdDataFromFile builds;
  // whole-record memcmp then compares equal bytes there too.
  tstProdData record{};
  // The first four bytes are ORB_TYPE_CODE1; 0xFF is written as 255 by %i.
  const uint8_t code[8] = {0x04, 0x01, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(record.abyHWCode, code, sizeof(code));
  SetField(record.szProdNbr, "1234567890123456");
  SetField(record.szArtNbr, "35041200");
  SetField(record.szHWVersion, "HW-1.2");
  SetField(record.szText5, "ABCDEFGHIJKLMNOP");
  return record;
}

class ProdDataTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    plat::Mkdir("/ram", 0755);
  }

  // Reads kFile after writing content into it; stderr/stdout swallowed.
  int Parse(const std::string& content, tstProdData* record) {
    WriteFile(kFile, content);
    // A failed read reports through perror on stderr and printf on stdout, so both are kept for
    // the checks on failure.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int rc = GetProdDataFromFile(kFile, record);
    last_stdout_ = testing::internal::GetCapturedStdout();
    last_stderr_ = testing::internal::GetCapturedStderr();
    return rc;
  }

  std::string last_stdout_;
  std::string last_stderr_;
};

TEST_F(ProdDataTest, TextRoundTripKeepsEveryField) {
  const tstProdData record = FullRecord();
  ASSERT_EQ(WriteProdDataToFile(kFile, &record), 0);
  EXPECT_EQ(ReadFile(kFile),
            "1234567890123456 35041200 HW-1.2 4.1.3.2.255.255.255.255 ABCDEFGHIJKLMNOP\n");

  tstProdData back{};
  // Pattern bytes make any field the read leaves unset show up in the memcmp below.
  std::memset(&back, 0x55, sizeof(back));
  ASSERT_EQ(GetProdDataFromFile(kFile, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

TEST_F(ProdDataTest, ReadsTypeCodeAndShortFieldsZeroPadded) {
  tstProdData record{};
  // Every field here is shorter than its record field; StoreFieldText zero-fills the remainder,
  // and 200 still fits a uint8_t.
  ASSERT_EQ(Parse("12345678 35043300 V2 4.1.3.2.0.7.16.200 x\n", &record), 0);
  const uint8_t code[8] = {4, 1, 3, 2, 0, 7, 16, 200};
  EXPECT_EQ(std::memcmp(record.abyHWCode, code, 8), 0);
  EXPECT_EQ(std::string(record.szProdNbr), "12345678");
  EXPECT_EQ(std::string(record.szArtNbr, 8), "35043300");
  EXPECT_EQ(std::string(record.szHWVersion), "V2");
  EXPECT_EQ(std::string(record.szText5), "x");
  const char zeros[8] = {};
  EXPECT_EQ(std::memcmp(record.szProdNbr + 8, zeros, 8), 0);
}

// The record starts as FullRecord and must stay so: on any item count other than 12,
// GetProdDataFromFile returns before assigning *data. The empty file leaves fgets failing, so the
// count stays 0.
TEST_F(ProdDataTest, IncompleteLinesAreRefusedAndLeaveRecordAlone) {
  const char* const bad[] = {
      "12345678 35041200 V1 4.1.3.2.255.255.255.255\n",  // 11 items
      "12345678 35041200 V1 4.1.3.2.255.255.255 x\n",    // 7 numbers
      "12345678 35041200 V1 x.1.3.2.0.0.0.0 x\n",        // not a number
      "",                                                // empty file
  };
  for (const char* content : bad) {
    SCOPED_TRACE(content);
    tstProdData record = FullRecord();
    EXPECT_EQ(Parse(content, &record), -1);
    // The prefix must start stderr; perror appends the EINVAL text after it.
    EXPECT_EQ(last_stderr_.rfind("WriteProductData sscanf", 0), 0u) << last_stderr_;
    EXPECT_FALSE(last_stdout_.empty());
    const tstProdData untouched = FullRecord();
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof(record)), 0);
  }
}

TEST_F(ProdDataTest, OverlongWordsAreCutToTheirFields) {
  const std::string long_word(40, 'P');
  tstProdData record{};
  // The article word "350412009999" is cut to "35041200" and the last word, 41 characters, to 16
  // 'P's; the type code after the over-long hardware version is still read into the right fields.
  ASSERT_EQ(Parse(long_word + " 350412009999 HWVERSION-TOO-LONG-FOR-FIELD 4.1.3.2.1.2.3.4 " +
                      long_word + "Z\n",
                  &record),
            0);
  EXPECT_EQ(std::string(record.szProdNbr, 16), std::string(16, 'P'));
  EXPECT_EQ(std::string(record.szArtNbr, 8), "35041200");
  EXPECT_EQ(std::string(record.szHWVersion, 16), "HWVERSION-TOO-LO");
  EXPECT_EQ(std::string(record.szText5, 16), std::string(16, 'P'));
  const uint8_t code[8] = {4, 1, 3, 2, 1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(record.abyHWCode, code, 8), 0);
}

TEST_F(ProdDataTest, WordLongerThanTheLineBufferIsRefused) {
  tstProdData record = FullRecord();
  // fgets takes only 1023 'Q's into the 1024-byte line, so sscanf finds one word, returns 1, and
  // the line is refused.
  EXPECT_EQ(Parse(std::string(5000, 'Q') + " 35041200 V1 4.1.3.2.0.0.0.0 x\n", &record), -1);
  const tstProdData untouched = FullRecord();
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof(record)), 0);
}

TEST_F(ProdDataTest, FileErrors) {
  tstProdData record = FullRecord();
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetProdDataFromFile("/ram/missing.txt", &record), -1);
  // Only the write's perror text is checked; the failed read above also prints its own.
  EXPECT_EQ(WriteProdDataToFile("/no/such/dir/ProductVersion.txt", &record), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WriteProdDataToFile fopen"), std::string::npos) << err;
}

}  // namespace
