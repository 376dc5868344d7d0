// Paths of the NTP programs, fixed by the build.
#include "sim/ntp/ntpsec_paths.h"

#include <cstdlib>

#ifndef ORB_NTPSEC_NTPD_PATH
#error "the build names ntpsec's programs"
#endif

namespace sim {
namespace {

// An unset or empty variable gives the built-in path; any other value is used as it stands,
// without a check that it names a program.
std::string FromEnvironment(const char* name, const char* built_in) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : built_in;
}

}  // namespace

std::string NtpsecNtpd() { return FromEnvironment("ORB_NTPSEC_NTPD", ORB_NTPSEC_NTPD_PATH); }
std::string NtpsecNtpq() { return FromEnvironment("ORB_NTPSEC_NTPQ", ORB_NTPSEC_NTPQ_PATH); }
std::string NtpsecNtpdig() { return FromEnvironment("ORB_NTPSEC_NTPDIG", ORB_NTPSEC_NTPDIG_PATH); }
// Python is the only program here whose default is written in the code rather than given by the
// build.
std::string NtpsecPython() { return FromEnvironment("ORB_NTPSEC_PYTHON", "/usr/bin/python3"); }
std::string DeviceTimeShim() { return FromEnvironment("ORB_DEVTIME_SHIM", ORB_DEVTIME_SHIM_PATH); }

}  // namespace sim
