// The status telegram's payload: the byte layout and reading it back.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "daemon/services/state_tele.h"

namespace {

tstStatusFields SampleFields() {
  tstStatusFields f;
  f.lORBState = 0x00070301;
  const uint8_t alarms[8] = {0x01, 0x02, 0x04, 0x08, 0x40, 0x80, 0x00, 0xAA};
  std::memcpy(f.abyAlarms, alarms, sizeof alarms);
  f.byStratum = 3;
  f.lMasterSince = 0x5F5E1234;
  inet_pton(AF_INET, "198.18.7.2", &f.lAddress);
  const uint8_t mac[6] = {0x00, 0x0B, 0xD1, 0x10, 0x20, 0xF3};
  std::memcpy(f.abyMac, mac, sizeof mac);
  f.bySource = 2;
  return f;
}

TEST(StatusTele, ByteLayout) {
  uint8_t payload[STATUS_TELE_LEN];
  std::memset(payload, 0x5A, sizeof payload);
  BuildStatusTele(payload, SampleFields());
  const std::vector<uint8_t> expected = {
      0xFF, 46,   0x00, 0x01,                                // start, length, type 1
      0x00, 0x07, 0x03, 0x01,                                // lORBState big-endian
      0x01, 0x02, 0x04, 0x08, 0x40, 0x80, 0x00, 0xAA,        // alarm bytes 0..7
      3,    0,                                               // stratum, 0
      0x5F, 0x5E, 0x12, 0x34,                                // master since big-endian
      2,    7,    18,   198,                                 // 198.18.7.2, last octet first
      0x00, 0x0B, 0xD1, 0x10, 0x20, 0xF3,                    // MAC
      2,                                                     // source code
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0};   // 33..45
  ASSERT_EQ(expected.size(), STATUS_TELE_LEN);
  for (size_t i = 0; i < STATUS_TELE_LEN; ++i) EXPECT_EQ(payload[i], expected[i]) << "byte " << i;
}

TEST(StatusTele, ReadsBackWhatWasBuilt) {
  uint8_t payload[STATUS_TELE_LEN];
  const tstStatusFields sent = SampleFields();
  BuildStatusTele(payload, sent);
  uint16_t type = 0;
  tstStatusFields got;
  ASSERT_EQ(ParseStatusTele(payload, sizeof payload, &type, &got), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(got.lORBState, sent.lORBState);
  EXPECT_EQ(0, std::memcmp(got.abyAlarms, sent.abyAlarms, 8));
  EXPECT_EQ(got.byStratum, sent.byStratum);
  EXPECT_EQ(got.lMasterSince, sent.lMasterSince);
  EXPECT_EQ(got.lAddress, sent.lAddress);
  EXPECT_EQ(0, std::memcmp(got.abyMac, sent.abyMac, 6));
  EXPECT_EQ(got.bySource, sent.bySource);
  char text[16];
  StatusAddressText(got.lAddress, text, sizeof text);
  EXPECT_STREQ(text, "198.18.7.2");
}

// A frame's CRC may be right for a payload too short to hold the fields:
// such a payload is not read past its end.
TEST(StatusTele, ShortOrOtherPayloads) {
  uint8_t payload[STATUS_TELE_LEN];
  BuildStatusTele(payload, SampleFields());
  struct Case {
    size_t length;
    uint8_t typeLow;
    int result;
    bool filled;
  } const cases[] = {
      {3, 1, 0, false},                    // not even the type
      {4, 1, 0, false},                    // type 1 but no fields
      {33, 1, 0, false},                   // type 1 cut short
      {4, 2, 1, false},                    // another type: told, not read
      {STATUS_TELE_LEN, 2, 1, false},
      {STATUS_TELE_LEN, 1, 1, true},
  };
  for (const Case& c : cases) {
    payload[3] = c.typeLow;
    uint16_t type = 0;
    tstStatusFields got;
    got.byStratum = 99;
    EXPECT_EQ(ParseStatusTele(payload, c.length, &type, &got), c.result) << c.length << "/" << int(c.typeLow);
    EXPECT_EQ(got.byStratum == 3, c.filled) << c.length << "/" << int(c.typeLow);
  }
}

}  // namespace
