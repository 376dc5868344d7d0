/*
 * Writes time-thread values into the Shared data area through poConfigData; every writer returns
 * without writing while that pointer is null. PublishByte and PublishLong are the helpers the
 * other functions here and the NTP status code build on. The leap-date and leap-mode writers set
 * OFS_TIME_CHANGED to 1 after their value.
 */
#include "daemon/time/time_publish.h"

#include <time.h>

#include <cstdio>

#include "daemon/core/daemon_state.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace {

// Codes for OFS_TINFO_RED_STATE.
constexpr uint8_t kRedStateNone = 0;
constexpr uint8_t kRedStateMaster = 1;
constexpr uint8_t kRedStateSlave = 2;
// Bytes handed over for the leap date; the formatted text itself has 17 characters.
constexpr int32_t kLeapDateLength = 20;
constexpr int32_t kNsPerUs = 1000;

}  // namespace

void PublishByte(int32_t offset, uint8_t value) {
  if (poConfigData != nullptr) poConfigData->SetConfigByte(offset, value);
}

void PublishLong(int32_t offset, uint32_t value) {
  // The cast back to int32_t keeps the bit pattern, so callers may pass negative values cast to
  // uint32_t.
  if (poConfigData != nullptr) poConfigData->SetConfigLong(offset, static_cast<int32_t>(value));
}

void PublishTimeInfoStart() {
  PublishLong(OFS_TINFO_LINK_LASTTIME, 0);
  PublishLong(OFS_TINFO_DCF_LASTTIME, 0);
  PublishByte(OFS_TINFO_DCF_SAT_NBR, 0);
  PublishByte(OFS_TINFO_STRATUM, byStratumORB.load(std::memory_order_relaxed));
  PublishByte(OFS_TINFO_RED_STATE, kRedStateNone);
}

void PublishStratumAndRedState() {
  PublishByte(OFS_TINFO_STRATUM, byStratumORB.load(std::memory_order_relaxed));
  uint8_t red = kRedStateNone;
  // Master is tested first, so master wins when both bits are set.
  if (TestORBState(ORB_STATE_RED_MASTER)) {
    red = kRedStateMaster;
  } else if (TestORBState(ORB_STATE_RED_SLAVE)) {
    red = kRedStateSlave;
  }
  PublishByte(OFS_TINFO_RED_STATE, red);
}

void PublishReceiverRecord(const tstDCFRecord& record) {
  PublishLong(OFS_TINFO_DCF_LASTTIME, record.lLastGood);
  PublishByte(OFS_TINFO_DCF_SAT_NBR, record.bySatellites);
}

void PublishLinkRecord(const tstDCFRecord& record) { PublishLong(OFS_TINFO_LINK_LASTTIME, record.lLastGood); }

void PublishPostedSample(uint8_t source, uint8_t type, int32_t offsetS, int32_t offsetNs) {
  PublishByte(OFS_TINFO_SOURCETYPE, source);
  PublishByte(OFS_TINFO_SAMPLETYPE, type);
  PublishLong(OFS_TINFO_OFFSET_S, static_cast<uint32_t>(offsetS));
  // Integer division truncates toward zero, e.g. -1500 ns is published as -1 µs.
  PublishLong(OFS_TINFO_OFFSET_US, static_cast<uint32_t>(offsetNs / kNsPerUs));
}

void PublishNoSample(uint8_t lastSource) {
  PublishByte(OFS_TINFO_SOURCETYPE, lastSource);
  PublishByte(OFS_TINFO_SAMPLETYPE, SAMPLE_TYPE_NONE);
}

void PublishLeapDate(int64_t instant) {
  const time_t t = static_cast<time_t>(instant);
  tm utc{};
  gmtime_r(&t, &utc);
  char text[64] = {};
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the two-digit year from % 100.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%02d", utc.tm_hour, utc.tm_min, utc.tm_sec,
                utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
  if (poConfigData == nullptr) return;
  // Only kLeapDateLength bytes of the 64-byte buffer are handed over.
  poConfigData->SetConfigString(OFS_TIME_LEAP_SEC_DATE, text, kLeapDateLength);
  poConfigData->SetConfigByte(OFS_TIME_CHANGED, 1);
}

void PublishLeapModeOff() {
  if (poConfigData == nullptr) return;
  poConfigData->SetConfigByte(OFS_TIME_LEAP_SEC_MODE, 0);
  poConfigData->SetConfigByte(OFS_TIME_CHANGED, 1);
}
