// End-to-end tests: one key of the device's configuration file set to a
// value, as a user edits "/etc/orb7710.conf" before the daemon starts.
#pragma once

#include <cctype>
#include <string>

namespace e2e {

inline std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Sets `key` of `section` (names in any case) to `value` in the file's text:
// the key's line is replaced, or added after the section's header when the
// section lacks it. False when the file has no such section.
inline bool SetConfKey(std::string& conf, const std::string& section, const std::string& key,
                       const std::string& value) {
  const std::string lower = LowerCase(conf);
  const std::string header = "[" + LowerCase(section) + "]";
  const size_t start = lower.find(header);
  if (start == std::string::npos) return false;
  const size_t next_section = lower.find("\n[", start + 1);
  const size_t at = lower.find("\n" + LowerCase(key) + "=", start);
  if (at == std::string::npos || at > next_section) {
    conf.insert(start + header.size(), "\n" + key + "=" + value);
  } else {
    const size_t end = conf.find('\n', at + 1);
    conf.replace(at + 1, end == std::string::npos ? std::string::npos : end - at - 1, key + "=" + value);
  }
  return true;
}

}  // namespace e2e
