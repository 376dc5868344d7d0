// Reassembly of a response from fragments: order, holes, duplicates,
// overlaps, datagrams of other requests, lying counts and the bounds.
#include "src/ntpq/reassembly.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/ntpq/tests/response_builder.h"

namespace ntpq {
namespace {

// Every fragment Part builds carries this sequence, which matches the Reassembly each test
// creates.
constexpr uint16_t kSeq = 7;

// Fields not set here keep Fragment's defaults, which the passing cases show Add accepts for a
// read-variables reassembly.
Fragment Part(uint16_t offset, const std::string& data, bool more) {
  Fragment f;
  f.sequence = kSeq;
  f.offset = offset;
  f.data = data;
  f.more = more;
  return f;
}

// Works on a copy, so one header field can be altered inline without touching a shared fragment.
template <typename Change>
Fragment Changed(Fragment f, Change change) {
  change(f);
  return f;
}

// Feeds datagrams; the result of the last one.
int Feed(Reassembly* r, const std::vector<Fragment>& fragments) {
  // An empty list leaves kDropped, and the results of earlier fragments are discarded.
  int result = Reassembly::kDropped;
  for (const Fragment& f : fragments) {
    std::string d = Datagram(f);
    result = r->Add(reinterpret_cast<const uint8_t*>(d.data()), d.size());
  }
  return result;
}

struct Case {
  const char* label;
  std::vector<Fragment> fragments;
  int result;
  std::string text;  // when complete
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class ReassemblyCases : public ::testing::TestWithParam<Case> {};

// Text is compared only for complete responses; the other cases check just the returned code.
TEST_P(ReassemblyCases, EndsAsExpected) {
  const Case& c = GetParam();
  Reassembly r(kOpReadVariables, kSeq);
  EXPECT_EQ(Feed(&r, c.fragments), c.result);
  if (c.result == Reassembly::kComplete) {
    EXPECT_EQ(r.Text(), c.text);
  }
}

// Covers bytes 8 to 10 and ends the response, so together with 0..3 and 4..7 the text is 11 bytes
// long.
const Fragment kLast = Part(8, "c=3", false);

// Traced: Part(5, "zzzz") spans 5..8 and hits kLast's byte 8, so it is dropped. A count of 100
// against 4 data bytes gives kErrIncomplete, while a count of 3 cuts "abcdefgh" to "abc". Against
// the 15360-byte limit, 15357 + 4 = 15361 exceeds it, while 15356 + 4 = 15360 is stored and waits
// for the hole before it.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ReassemblyCases,
    ::testing::Values(
        Case{"InOrder", {Part(0, "a=1,", true), Part(4, "b=2,", true), kLast}, Reassembly::kComplete, "a=1,b=2,c=3"},
        Case{"OutOfOrder", {kLast, Part(4, "b=2,", true), Part(0, "a=1,", true)}, Reassembly::kComplete,
             "a=1,b=2,c=3"},
        Case{"HoleKeepsWaiting", {Part(0, "a=1,", true), kLast}, Reassembly::kStored, ""},
        Case{"DuplicateIgnored", {Part(0, "a=1,", true), Part(0, "X=9,", true), Part(4, "b=2,", true), kLast},
             Reassembly::kComplete, "a=1,b=2,c=3"},
        Case{"OverlapIntoNextIgnored", {kLast, Part(5, "zzzz", true)}, Reassembly::kDropped, ""},
        Case{"OverlapFromPreviousIgnored", {Part(0, "a=1,b", true), Part(4, "b=2,", true)}, Reassembly::kDropped, ""},
        Case{"SecondLastFragmentIgnored", {kLast, Part(12, "d", false)}, Reassembly::kDropped, ""},
        Case{"EmptyNonFinalIgnored", {Part(0, "", true)}, Reassembly::kDropped, ""},
        Case{"EmptyResponse", {Part(0, "", false)}, Reassembly::kComplete, ""},
        Case{"OtherSequence", {Changed(Part(0, "a", false), [](Fragment& f) { f.sequence = kSeq + 1; })},
             Reassembly::kDropped, ""},
        Case{"OtherOpcode", {Changed(Part(0, "a", false), [](Fragment& f) { f.opcode = kOpReadStatus; })},
             Reassembly::kDropped, ""},
        Case{"OtherMode", {Changed(Part(0, "a", false), [](Fragment& f) { f.mode = 7; })}, Reassembly::kDropped, ""},
        Case{"VersionZero", {Changed(Part(0, "a", false), [](Fragment& f) { f.version = 0; })},
             Reassembly::kDropped, ""},
        Case{"VersionFive", {Changed(Part(0, "a", false), [](Fragment& f) { f.version = 5; })},
             Reassembly::kDropped, ""},
        Case{"Request", {Changed(Part(0, "a", false), [](Fragment& f) { f.response = false; })},
             Reassembly::kDropped, ""},
        Case{"Unpadded", {Changed(Part(0, "a", false), [](Fragment& f) { f.pad = false; })}, Reassembly::kDropped,
             ""},
        Case{"CountBeyondDatagram", {Changed(Part(0, "abcd", false), [](Fragment& f) { f.count = 100; })},
             kErrIncomplete, ""},
        Case{"CountBelowDatagram", {Changed(Part(0, "abcdefgh", false), [](Fragment& f) { f.count = 3; })},
             Reassembly::kComplete, "abc"},
        Case{"BeyondResponseLimit", {Part(15360 - 3, "abcd", false)}, kErrTooMuch, ""},
        Case{"UpToResponseLimit", {Part(15360 - 4, "abcd", false)}, Reassembly::kStored, ""},
        Case{"ServerError",
             {Changed(Part(0, "", false), [](Fragment& f) {
               // With status 0x0400 the expected result is kErrServer minus 4, the upper byte of
               // that status.
               f.error = true;
               f.status = 0x0400;
             })},
             kErrServer - 4, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(ReassemblyTest, ShortDatagramIgnored) {
  Reassembly r(kOpReadVariables, kSeq);
  // Eight bytes is shorter than the 12-byte control header, so Add drops the datagram and keeps
  // nothing.
  const uint8_t bytes[8] = {0x16, 0x82, 0, kSeq, 0, 0, 0, 0};
  EXPECT_EQ(r.Add(bytes, sizeof bytes), Reassembly::kDropped);
  EXPECT_TRUE(r.Empty());
}

// A server that never ends its "more" stream is cut off after 32 fragments.
TEST(ReassemblyTest, EndlessMoreStreamEndsAtFragmentLimit) {
  Reassembly r(kOpReadVariables, kSeq);
  int result = Reassembly::kStored;
  int fed = 0;
  // fed < 1000 bounds the loop in case no limit ever triggers.
  while (result == Reassembly::kStored && fed < 1000) {
    result = Feed(&r, {Part(static_cast<uint16_t>(fed * 4), "abcd", true)});
    ++fed;
  }
  EXPECT_EQ(result, kErrTooMuch);
  // Only 128 bytes have arrived when the 33rd fragment fails, so the count limit ends the stream,
  // not the 15360-byte limit.
  EXPECT_EQ(fed, 33);
}

TEST(ReassemblyTest, StatusAndVersionOfTheLastFragment) {
  Reassembly r(kOpReadVariables, kSeq);
  Fragment last = Part(4, "b", false);
  last.status = 0x9614;
  last.version = 1;
  // The final fragment arrives first; its status 0x9614 and version 1 must survive the later
  // fragment's status 0x1111.
  EXPECT_EQ(Feed(&r, {last, Changed(Part(0, "a=1,", true), [](Fragment& f) { f.status = 0x1111; })}),
            Reassembly::kComplete);
  EXPECT_EQ(r.Status(), 0x9614);
  EXPECT_EQ(r.Version(), 1);
  // The text joins offset 0 and then offset 4, whatever the arrival order.
  EXPECT_EQ(r.Text(), "a=1,b");
}

}  // namespace
}  // namespace ntpq
