// Translation of the device's NTP configuration for ntpsec.
#include "sim/ntp/ntp_conf.h"

#include <arpa/inet.h>

#include <cstddef>
#include <vector>

namespace sim {
namespace {

constexpr const char* kLocalhost = "127.0.0.1";
constexpr const char* kAutokeyNote = "  # autokey left out: ntpsec has no autokey";

// Lines of the classic daemon for which ntpsec has no feature: they become
// comments with the reason, since ntpsec would log a syntax error for them.
struct Unsupported {
  const char* keyword;
  const char* reason;
};

constexpr Unsupported kUnsupported[] = {
    {"keysdir", "ntpsec has no key folder, the key file is named in full"},
    {"crypto", "ntpsec has no autokey"},
    {"requestkey", "ntpsec has no mode-7 requests (ntpdc)"},
    {"ttl", "ntpsec sends no broadcasts"},
    {"broadcast", "ntpsec sends no broadcasts"},
};

const char* UnsupportedReason(const std::string& keyword) {
  for (const Unsupported& entry : kUnsupported) {
    if (keyword == entry.keyword) return entry.reason;
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of a line before its comment.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string Join(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += " " + words[i];
  return text;
}

bool IsAddress(const std::string& text) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), address) == 1 ||
         inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// A restrict line whose "mask" is followed by no address (an interface
// without one gives "mask no info"): neither daemon can read it.
bool HasUnreadableMask(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "mask") return i + 1 >= words.size() || !IsAddress(words[i + 1]);
  }
  return false;
}

// Removes every `word`; whether there was one.
bool RemoveWord(std::vector<std::string>* words, const char* word) {
  size_t kept = 0;
  for (size_t i = 0; i < words->size(); ++i) {
    if ((*words)[i] != word) (*words)[kept++] = (*words)[i];
  }
  bool removed = kept != words->size();
  words->resize(kept);
  return removed;
}

bool TakesFile(const std::string& keyword) {
  static const char* const kFileKeywords[] = {"keys",     "driftfile",   "logfile",
                                              "statsdir", "includefile", "leapfile"};
  for (const char* name : kFileKeywords) {
    if (keyword == name) return true;
  }
  return false;
}

// How the restrict lines treat mode-6 queries of an address.
enum class Query { kUnset, kAllowed, kDenied };

struct RestrictRules {
  Query localhost = Query::kUnset;
  Query ipv4_default = Query::kUnset;

  void Take(const std::vector<std::string>& words) {
    size_t i = 1;
    bool ipv6 = false;
    while (i < words.size() && (words[i] == "-4" || words[i] == "-6")) ipv6 = words[i++] == "-6";
    if (i >= words.size()) return;
    const std::string& address = words[i];
    Query query = Query::kAllowed;
    for (size_t k = i + 1; k < words.size(); ++k) {
      if (words[k] == "noquery" || words[k] == "ignore") query = Query::kDenied;
    }
    if (address == kLocalhost) {
      // A mask other than the host's own narrows nothing for 127.0.0.1.
      localhost = query;
    } else if (address == "default" && !ipv6) {
      ipv4_default = query;
    }
  }

  bool LetsLocalhostQuery() const {
    if (localhost != Query::kUnset) return localhost == Query::kAllowed;
    return ipv4_default == Query::kAllowed;
  }
};

}  // namespace

std::string TranslateNtpLine(const std::string& line, const NtpConfTarget& target) {
  std::vector<std::string> words = Words(line);
  if (words.empty()) return line;
  const std::string keyword = words[0];
  if (const char* reason = UnsupportedReason(keyword)) {
    return "# " + std::string(reason) + ": " + line;
  }
  if (keyword == "restrict" && HasUnreadableMask(words)) return "# the mask is no address: " + line;
  // The association stays, without autokey.
  const bool association = keyword == "server" || keyword == "peer";
  const std::string note = association && RemoveWord(&words, "autokey") ? kAutokeyNote : "";
  if (keyword == "server" && words.size() >= 2 && words[1] == kOwnRefclockAddress) {
    return "refclock shm unit 0 refid ORB stratum " + std::to_string(target.stratum) +
           Join(words, 2) + note;
  }
  if (TakesFile(keyword) && words.size() >= 2 && !words[1].empty() && words[1][0] == '/') {
    words[1] = target.root + words[1];
    return keyword + Join(words, 1);
  }
  return note.empty() ? line : keyword + Join(words, 1) + note;
}

std::string TranslateNtpConf(const std::string& text, const NtpConfTarget& target) {
  std::string out;
  RestrictRules rules;
  bool has_statsdir = false;
  bool has_restrict = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = TranslateNtpLine(text.substr(start, end - start), target);
    std::vector<std::string> words = Words(line);
    if (!words.empty() && words[0] == "restrict") {
      rules.Take(words);
      has_restrict = true;
    }
    if (!words.empty() && words[0] == "statsdir") has_statsdir = true;
    out += line + "\n";
    start = end + 1;
  }
  out += "# added for the simulated board\n";
  out += "disable kernel\n";
  if (!has_statsdir) out += "statsdir " + target.root + "/var/log/\n";
  // Without a restrict line the classic daemon restricts nothing, while
  // ntpsec's default entry refuses status queries: everyone may query, as
  // the device's configuration (access control off) means.
  if (!has_restrict) {
    out += "restrict default\n";
    out += "restrict -6 default\n";
  }
  if (!rules.LetsLocalhostQuery()) {
    out += "restrict 127.0.0.1\n";
    out += "restrict -6 ::1\n";
  }
  return out;
}

}  // namespace sim
