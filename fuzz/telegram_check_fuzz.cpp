// Fuzz target of the bytes a serial line receives: each input goes through
// CheckTele of three fixed definitions (a common decimal time format with
// command texts, a hexadecimal 12-hour format with checksums, a format of
// names and raw bytes), as the line evaluates what it collected; then the
// schedule runs in whatever send mode the input selected.
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "daemon/outputs/telegram.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr const char* kDefinitions[] = {
    "!TEL\n!TV!MTG,MNT,JAR,STD,MIN,SEK,SAI,SST,TMQ\n"
    "!TS!\"\\x02%d2.%d2.%d2 %d2:%d2:%d2 %d1%d1 %d3\\x03\\n\"\n"
    "!CS!2!4!\"STOP\"\n!CS!3!4!\"ONCE\"\n!CS!4!4!\"NEXT\"\n!CS!5!3!\"SEC\"\n!CS!6!3!\"MIN\"\n"
    "!CS!7!4!\"HOUR\"\n!CS!8!5!\"DAILY\"\n!CS!9!5!\"NEVER\"\n!CS!a!3!\"INT\"\n"
    "!TI!p!0:15:0!\n!TI!d!12:0:0!\n!EE\n",
    "!MTS\n!PM\n!TQ!0!1!\n!CK!1,0!\n!TV!MTG,MNT,JAR,STD,AMF,MIN,SEK,MSE,AKS,SAI,TMQ,CHS,XCH,X1C,X2C\n"
    "!TS!\"\\x02%X-%X-%X %X%X:%X:%X.%X %X%X q%X %X%c%c%c\\x03\"\n!CS!5!2!\"\\x1b5\"\n!TI!s\n!EE\n",
    "!CTC\n!WT!Sun,Mon,Tue,Wed,Thu,Fri,Sat!\n!MO!Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec!\n"
    "!AM!AM,PM!\n!SA!W,S,U!\n!DW!3!\n"
    "!TV!WTG,MTG,MON,JAR,JTG,STD,AMF,MIN,SEK,HSE,SAI,DOW,KAW,MON\n"
    "!TS!\"%s %d2 %s %c%c %d2%s %c%c.%d2 %b%d1%d2%b%%\\\\\\\"\"\n!CS!2!1!\"S\"\n!EE\n",
};
constexpr size_t kCount = sizeof(kDefinitions) / sizeof(kDefinitions[0]);

CTelegram aoTele[kCount];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  for (size_t i = 0; i < kCount; ++i) {
    char path[64];
    snprintf(path, sizeof(path), "/var/local/orb/fuzz%u.tel", static_cast<unsigned>(i));
    const char* text = kDefinitions[i];
    size_t len = 0;
    while (text[len] != '\0') ++len;
    fuzz::WriteDeviceFile(path, reinterpret_cast<const uint8_t*>(text), len);
    if (aoTele[i].ParseTeleFile(path) != 0) {
      fprintf(stderr, "telegram_check_fuzz: definition %u does not load\n", static_cast<unsigned>(i));
      std::abort();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TrimDeviceLogs();
  // The serial line hands over at most its receive buffer.
  if (size > TELE_MAX_LEN) size = TELE_MAX_LEN;
  const std::vector<uint8_t> received(data, data + size);
  for (CTelegram& tele : aoTele) {
    timeval tv{};
    tv.tv_sec = 1800255600;
    uint8_t season = 0;
    const int result = tele.CheckTele(tv, season, received.data(), received.size());
    if (result < -2) std::abort();
    timeval when{};
    when.tv_sec = 1800255600;
    when.tv_usec = 995000;
    const int due = tele.CalcNextSendTime(when);
    if (due != 0 && due != 1) std::abort();
  }
  return 0;
}
