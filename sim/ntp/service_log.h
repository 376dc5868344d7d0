// Log lines of the device's NTP programs, appended to the NTP daemon's own
// log "/var/log/ntpd.log" of the root, stamped with the device time.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

constexpr const char* kNtpdLog = "/var/log/ntpd.log";

// Appends "<date>T<time> <program>[<pid>]: <text>" to the log of the root.
void NtpServiceLog(const std::string& root, int64_t device_ns, const char* program,
                   const std::string& text);

}  // namespace sim
