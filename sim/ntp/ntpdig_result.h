// The measurement in ntpdig's JSON output ("ntpdig -j"): the offset of the
// server's clock from the local one.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// The "offset" (seconds) as nanoseconds; false when the output has none
// (no server answered).
bool NtpdigOffset(const std::string& json, int64_t* offset_ns);

}  // namespace sim
