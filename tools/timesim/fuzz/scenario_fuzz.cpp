// Fuzz target of the timekeeping simulator's scenario reader: any bytes as a
// scenario file. The reader must accept or refuse them with a line number,
// never crash, and what it accepts must hold its limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/timesim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  timesim::Scenario scenario;
  std::string error;
  if (!timesim::ParseScenario(text, &scenario, &error)) {
    if (error.compare(0, 5, "line ") != 0) std::abort();
    return 0;
  }
  const int64_t day = int64_t{86400} * 1000000000;
  if (scenario.duration_ns < 1000000000 || scenario.duration_ns > 31 * day) std::abort();
  for (const timesim::Outage& o : scenario.outages) {
    if (o.from_ns < 0 || o.to_ns <= o.from_ns || o.to_ns > scenario.duration_ns) std::abort();
  }
  for (const timesim::ManualSetting& m : scenario.manuals) {
    if (m.at_ns < 0 || m.at_ns >= scenario.duration_ns) std::abort();
  }
  return 0;
}
