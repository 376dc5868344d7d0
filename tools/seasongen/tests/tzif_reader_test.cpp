// Reading zone files.
#include <gtest/gtest.h>

#include "tools/seasongen/tests/tzif_builder.h"
#include "tools/seasongen/tzif_reader.h"

namespace seasongen {
namespace {

// The first transition lies before 1970, so the reader must keep negative 64-bit times.
TzifData SampleZone() {
  TzifData d;
  d.types = {{3600, false}, {7200, true}};
  d.times = {-100000, 1711846800, 1729990800};
  d.type_of = {0, 1, 0};
  d.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
  return d;
}

bool Parse(const std::string& bytes, TzifData* out, std::string* error) {
  return ParseTzif(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

TEST(TzifReaderTest, ReadsTheSixtyFourBitBlockAndTheFooter) {
  TzifData in = SampleZone();
  TzifData out;
  std::string error;
  ASSERT_TRUE(Parse(testing::MakeTzif(in), &out, &error)) << error;
  EXPECT_EQ(out.times, in.times);
  EXPECT_EQ(out.type_of, in.type_of);
  ASSERT_EQ(out.types.size(), 2u);
  EXPECT_EQ(out.types[1].utoff, 7200);
  EXPECT_TRUE(out.types[1].isdst);
  EXPECT_EQ(out.footer, in.footer);
}

TEST(TzifReaderTest, RefusesMalformedFiles) {
  const std::string good = testing::MakeTzif(SampleZone());
  TzifData bad_type = SampleZone();
  // Index 2 with only two types.
  bad_type.type_of[1] = 2;
  TzifData unordered = SampleZone();
  // Equal times are not strictly increasing.
  unordered.times[2] = unordered.times[1];
  // Searching from size - 2 skips the final newline and finds the one opening the footer.
  std::string no_footer = good.substr(0, good.rfind('\n', good.size() - 2));
  std::string unterminated = good.substr(0, good.size() - 1);
  std::string not_tzif = good;
  not_tzif[0] = 'X';

  // Each case must fail with a non-empty reason; '\0' as the version makes a version 1 file.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", not_tzif},
      {"version 1", testing::MakeTzif(SampleZone(), 0, '\0')},
      {"truncated", good.substr(0, good.size() - 40)},
      {"leap seconds", testing::MakeTzif(SampleZone(), 2)},
      {"bad type index", testing::MakeTzif(bad_type)},
      {"transitions out of order", testing::MakeTzif(unordered)},
      {"no footer", no_footer},
      {"unterminated footer", unterminated},
  };
  for (const auto& c : cases) {
    TzifData out;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, &out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(TzifReaderTest, ReadsTheSystemDatabase) {
  TzifData berlin;
  std::string error;
  // Uses the host's database; the right/ zones carry leap seconds and are refused.
  ASSERT_TRUE(ReadTzifFile("/usr/share/zoneinfo/Europe/Berlin", &berlin, &error)) << error;
  EXPECT_EQ(berlin.footer, "CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_GT(berlin.times.size(), 100u);

  TzifData leap;
  EXPECT_FALSE(ReadTzifFile("/usr/share/zoneinfo/right/Europe/Berlin", &leap, &error));
  EXPECT_FALSE(ReadTzifFile("/usr/share/zoneinfo/No/Such_Zone", &leap, &error));
}

}  // namespace
}  // namespace seasongen
