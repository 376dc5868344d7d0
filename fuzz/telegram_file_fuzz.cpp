// Fuzz target of the telegram definition files ("/var/local/orb/<name>",
// uploaded by the operator and loaded by a serial line): arbitrary bytes
// loaded as the serial line loads its file; a file that loads builds its
// telegram at a few instants and season states into a buffer of the serial
// line's size, asks the schedule at instants around a full second, and
// decodes each telegram it built (the round trip must not fail).
#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daemon/outputs/telegram.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr const char* kFile = "/var/local/orb/fuzz.tel";

// A Monday morning, a leap day at midnight, New Year's Eve before midnight,
// a Sunday afternoon.
constexpr time_t kInstants[] = {1800255600, 1835395200, 1830297598, 1772377205};
constexpr uint8_t kSeasonFlags[] = {0, 1, 2, 3, TELE_SEASON_UTC};
constexpr suseconds_t kFractions[] = {0, 5000, 500000, 995000};
constexpr uint8_t kCanary = 0xA5;

CTelegram oTele;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TrimDeviceLogs();
  fuzz::WriteDeviceFile(kFile, data, size);
  if (oTele.ParseTeleFile(kFile) != 0) return 0;
  for (int n = TELE_CMD_FIRST; n <= TELE_CMD_LAST; ++n) Check(strlen(oTele.CommandText(n)) < TELE_CMD_LEN);
  for (size_t i = 0; i < sizeof(kInstants) / sizeof(kInstants[0]); ++i) {
    timeval tv{};
    tv.tv_sec = kInstants[i];
    tv.tv_usec = kFractions[i % 4];
    const uint8_t flags = kSeasonFlags[i % 5];
    uint8_t out[TELE_MAX_LEN + 16];
    memset(out, kCanary, sizeof(out));
    const int n = oTele.PrepTele(tv, flags, out, TELE_MAX_LEN);
    Check(n >= -1 && n <= static_cast<int>(TELE_MAX_LEN));
    for (size_t k = TELE_MAX_LEN; k < sizeof(out); ++k) Check(out[k] == kCanary);
    for (suseconds_t fraction : kFractions) {
      timeval when = tv;
      when.tv_usec = fraction;
      const int due = oTele.CalcNextSendTime(when);
      Check(due == 0 || due == 1);
    }
    if (n < 0) continue;
    // Exactly the bytes built, so a read past them is caught.
    const std::vector<uint8_t> received(out, out + n);
    timeval decoded{};
    decoded.tv_sec = kInstants[(i + 1) % 4];
    uint8_t season = 0;
    const int result = oTele.CheckTele(decoded, season, received.data(), received.size());
    Check(result >= -2);
  }
  return 0;
}
