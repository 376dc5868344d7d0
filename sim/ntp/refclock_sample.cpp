// The reference-clock record as the NTP daemon's reference clock sees it.
#include "sim/ntp/refclock_sample.h"

namespace sim {

RefclockView ViewOf(const uint8_t (&record)[kRefclockRecordSize]) {
  RefclockView view;
  int stratum = record[0];
  view.stratum = stratum > kMaxRefclockStratum ? kMaxRefclockStratum : stratum;
  if (stratum >= kUnsyncStratum) {
    view.leap = kLeapNotInSync;  // the device has lost its time: the clock is unfit
  } else if (record[1] == 1) {
    view.leap = kLeapAddSecond;
  } else if (record[1] == 2) {
    view.leap = kLeapDelSecond;
  }
  return view;
}

}  // namespace sim
