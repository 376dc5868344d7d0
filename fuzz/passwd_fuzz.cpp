// Fuzz target of the password file rewrite: arbitrary lines in
// "/etc/passwd" (before the accounts of a fresh device, so that the file is
// never taken as truncated and recovered) and an arbitrary new password, as
// SetORBPasswd gets it from the configuration.
#include <algorithm>
#include <cstdint>
#include <string>

#include "daemon/config/configuration.h"
#include "fuzz/fuzz_root.h"
#include "sim/root/file_util.h"

namespace {

constexpr const char* kPasswd = "/etc/passwd";
// The password: the input's first line, at most this long.
constexpr size_t kMaxPassword = 64;

std::string& DeviceAccounts() {
  static std::string accounts;
  return accounts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Root();
  if (!sim::ReadWholeFile(fuzz::HostPath("/etc/passwd.default"), &DeviceAccounts())) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string password = input.substr(0, std::min({end, kMaxPassword, input.size()}));
  const std::string lines = end == std::string::npos ? std::string() : input.substr(end + 1);
  const std::string file = lines + DeviceAccounts();
  fuzz::WriteDeviceFile(kPasswd, reinterpret_cast<const uint8_t*>(file.data()), file.size());
  (void)SetORBPasswd(password.c_str());
  fuzz::TrimDeviceLogs();
  return 0;
}
