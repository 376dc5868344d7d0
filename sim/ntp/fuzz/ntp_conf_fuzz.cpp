// Fuzz target: the device's "/etc/ntp.conf" translated for ntpsec.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/ntp/ntp_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string out = sim::TranslateNtpConf(text, sim::NtpConfTarget{"/root", 15});
  // Every line is kept (translated) and the added lines follow.
  if (out.size() < text.size() / 2 || out.find("\ndisable kernel\n") == std::string::npos) {
    std::abort();
  }
  return 0;
}
