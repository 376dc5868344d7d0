// A program that makes ThreadSanitizer report on purpose, to show what the
// race test's suppressions let through:
//   race_probe area    two threads use one slot of a Shared data area (keys
//                      from ORB_SHM_KEY / ORB_SEM_KEY) through CConfigData,
//                      every access under its semaphore;
//   race_probe plain   two threads count one plain int without a lock.
// Exit status 0 when the run is done (ThreadSanitizer may replace it), 2 on a
// wrong command line or when the area cannot be created.
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include "shared_data/config_data.h"

namespace {

constexpr int kRounds = 1000;
// A slot wide enough for every typed access.
constexpr int32_t kSlot = 64;

void InBothThreads(const std::function<void(int)>& body) {
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) body(i);
  });
  for (int i = 0; i < kRounds; ++i) body(i);
  other.join();
}

// Every typed access of CConfigData, each one locked.
void UseArea(CConfigData& area, int i) {
  uint8_t byte = 0;
  uint16_t word = 0;
  uint32_t dword = 0;
  float real = 0;
  char text[9] = {};
  area.SetConfigByte(kSlot, static_cast<uint8_t>(i));
  area.GetConfigByte(kSlot, &byte);
  area.SetConfigWord(kSlot, static_cast<uint16_t>(i + byte));
  area.GetConfigWord(kSlot, &word);
  area.SetConfigLong(kSlot, static_cast<int32_t>(i + word));
  area.GetConfigLong(kSlot, &dword);
  area.SetConfigFloat(kSlot, static_cast<float>(dword));
  area.GetConfigFloat(kSlot, &real);
  area.SetConfigData(kSlot, &real, sizeof(real));
  area.GetConfigData(kSlot, &dword, sizeof(dword));
  area.SetConfigString(kSlot, "probe", 8);
  area.GetConfigString(kSlot, text, 8);
}

int plain_counter = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "area") == 0) {
    CConfigData area;
    if (!area.CreateConfigDataBuffer(true)) return 2;
    InBothThreads([&](int i) { UseArea(area, i); });
    return 0;
  }
  if (std::strcmp(argv[1], "plain") == 0) {
    InBothThreads([](int) { ++plain_counter; });
    return plain_counter > 0 ? 0 : 1;
  }
  return 2;
}
