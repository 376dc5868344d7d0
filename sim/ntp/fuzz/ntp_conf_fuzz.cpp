// Fuzz target: the device's "/etc/ntp.conf" translated for ntpsec.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/ntp/ntp_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string out = sim::TranslateNtpConf(text, sim::NtpConfTarget{"/root", 15});
  // Every line gives one line (translated lines may lose repeated blanks,
  // so the text may shrink), and the added lines follow them.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++lines;
  size_t at = 0;
  for (size_t i = 0; i < lines; ++i) {
    at = out.find('\n', at);
    if (at == std::string::npos) std::abort();
    ++at;
  }
  const std::string added = "# added for the simulated board\ndisable kernel\n";
  if (out.compare(at, added.size(), added) != 0) std::abort();
  return 0;
}
