/*
 * Parses scenario text line by line. ParseScenario drops everything from '#' on, splits the rest
 * into words and hands them to Reader::Line, which dispatches on the first word to a method that
 * checks the values and stores them into a Scenario being built. Each method returns an empty
 * string or the reason, which ParseScenario prefixes with the line number. After the last line,
 * Reader::Finish checks what depends on several lines and fills in the wander seed, so the order
 * of lines does not affect those checks. The caller's Scenario is written only when everything
 * passes.
 */
#include "tools/timesim/scenario.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "sim/clock/fine_ns.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/wander.h"
#include "tools/timesim/scenario_values.h"

namespace timesim {
namespace {

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMinDuration = kSecond;
// A run keeps its samples (one a second) for the summary: a month at most.
constexpr int64_t kMaxDuration = int64_t{31} * 86400 * kSecond;
// A start offset is capped at one day either way.
constexpr int64_t kMaxOffset = int64_t{86400} * kSecond;
constexpr int64_t kMaxReceiverNs = 400000000;  // jitter and delay stay well inside a second
constexpr size_t kMaxEvents = 1000;

using Words = std::vector<std::string>;

// The time settings a scenario may set, with their section.
const std::map<std::string, const char*>& SettingSections() {
  // Only these keys are accepted by "set"; each maps to the configuration section it belongs to.
  static const std::map<std::string, const char*> sections = {
      {"SourceType", "TIMESOURCE"},   {"SourceSeason", "TIMESOURCE"},    {"TOSource", "TIMESOURCE"},
      {"Fixstratum", "TIMESOURCE"},   {"MaxStratum", "TIMESOURCE"},      {"TOStratum", "TIMESOURCE"},
      {"OffPerStratum", "TIMESOURCE"}, {"MaxOffTimeOK", "TIMESOURCE"},   {"SourceOffset_s", "TIMESOURCE"},
      {"SourceOffset_ns", "TIMESOURCE"}, {"LeapMode", "TIMESOURCE"},      {"LeapDate", "TIMESOURCE"},
      {"Mode", "TIME_ADJ"},           {"RTCMode", "TIME_ADJ"},           {"CatchUp", "TIME_ADJ"},
      {"CoreType", "TIME_ADJ"},       {"SynchOnlyOfs", "TIME_ADJ"},
  };
  return sections;
}

class Reader {
 public:
  explicit Reader(Scenario* scenario) : s_(*scenario) {}

  // Empty when the line is good, else why not.
  std::string Line(const Words& w) {
    // Maps each keyword to its member function, which is called through the pointer at the end of
    // Line.
    static const std::map<std::string, std::string (Reader::*)(const Words&)> kKeys = {
        {"duration", &Reader::Duration}, {"seed", &Reader::Seed},         {"start", &Reader::Start},
        {"offset", &Reader::Offset},     {"oscillator", &Reader::Oscillator}, {"receiver", &Reader::Receiver},
        {"outage", &Reader::OutageLine}, {"leap", &Reader::LeapLine},     {"manual", &Reader::Manual},
        {"set", &Reader::Set},
    };
    const auto found = kKeys.find(w[0]);
    if (found == kKeys.end()) return "unknown keyword '" + w[0] + "'";
    // Single-use keywords are recorded in seen_. outage, leap, manual and set may repeat, with
    // their own limits checked in their methods.
    if (found->first != "outage" && found->first != "leap" && found->first != "manual" &&
        found->first != "set" && !seen_.insert({found->first, true}).second) {
      return "'" + w[0] + "' given twice";
    }
    return (this->*found->second)(w);
  }

  // What the file as a whole must satisfy.
  std::string Finish() {
    for (const Outage& o : s_.outages) {
      if (o.to_ns > s_.duration_ns) return "an outage ends after the run";
    }
    for (const ManualSetting& m : s_.manuals) {
      if (m.at_ns >= s_.duration_ns) return "a manual setting comes after the run";
    }
    for (const Leap& leap : s_.leaps) {
      // A leap whose following midnight equals the start is refused as well.
      if (leap.utc_s * kSecond <= s_.start_utc_ns) return "a leap second lies before the start";
    }
    // Filled in only here, so a "seed" line after the oscillator line still reaches the wander.
    if (!s_.oscillator_seeded) s_.oscillator.seed = s_.seed;
    return "";
  }

 private:
  static std::string Count(const Words& w, size_t n) {
    // n counts the keyword itself: Count(w, 3) asks for two values and reports "takes 2 value(s)".
    return w.size() == n ? "" : "'" + w[0] + "' takes " + std::to_string(n - 1) + " value(s)";
  }

  std::string Duration(const Words& w) {
    if (!Count(w, 2).empty()) return Count(w, 2);
    if (!ParseSpan(w[1], &s_.duration_ns) || s_.duration_ns < kMinDuration || s_.duration_ns > kMaxDuration) {
      return "duration must be a span from 1s to 31d";
    }
    return "";
  }
  std::string Seed(const Words& w) {
    int64_t seed = 0;
    if (!Count(w, 2).empty()) return Count(w, 2);
    if (!ParseInteger(w[1], 0, 0xFFFFFFFFLL, &seed)) return "seed must be 0..4294967295";
    s_.seed = static_cast<uint32_t>(seed);
    return "";
  }
  std::string Start(const Words& w) {
    int64_t utc_s = 0;
    if (!Count(w, 2).empty()) return Count(w, 2);
    if (!ParseUtcInstant(w[1], &utc_s)) return "start must be a UTC instant YYYY-MM-DDTHH:MM:SSZ";
    s_.start_utc_ns = utc_s * kSecond;
    return "";
  }
  std::string Offset(const Words& w) {
    if (!Count(w, 2).empty()) return Count(w, 2);
    if (!ParseSpan(w[1], &s_.offset_ns) || std::llabs(s_.offset_ns) > kMaxOffset) {
      return "offset must be a span of at most a day";
    }
    return "";
  }
  std::string Oscillator(const Words& w) {
    if (w.size() < 2) return "oscillator needs tcxo, ocxo, ideal or custom";
    // A preset takes no key=value words; its whole model is copied.
    if (w[1] != "custom") {
      const sim::OscPreset* preset = sim::FindOscPreset(w[1]);
      if (preset == nullptr) return "unknown oscillator '" + w[1] + "'";
      if (w.size() != 2) return "a preset oscillator takes no parameters";
      s_.oscillator = preset->model;
      s_.oscillator_name = w[1];
      return "";
    }
    // Custom starts from a default OscModel, and each key=value overrides one field. A repeated
    // key keeps its last value.
    s_.oscillator = sim::OscModel{};
    s_.oscillator_name = "custom";
    for (size_t i = 2; i < w.size(); ++i) {
      const std::string why = OscParameter(w[i]);
      if (!why.empty()) return why;
    }
    return "";
  }
  std::string OscParameter(const std::string& word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return "oscillator parameter '" + word + "' is not key=value";
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    double number = 0;
    if (key == "type" || key == "seed") {
      int64_t integer = 0;
      // type is limited to 0..255 and seed to 32 bits; both are integers rather than decimals.
      if (!ParseInteger(value, 0, key == "type" ? 255 : 0xFFFFFFFFLL, &integer)) return "bad " + key;
      if (key == "type") s_.oscillator.type = static_cast<uint32_t>(integer);
      if (key == "seed") {
        s_.oscillator.seed = static_cast<uint64_t>(integer);
        s_.oscillator_seeded = true;
      }
      return "";
    }
    if (!ParseDecimal(value, &number)) return "bad number for " + key;
    // Values in ppb are converted to the model's fine units; the voltage key ignores this product.
    const double fine = number * static_cast<double>(sim::kFreqPerPpb);
    if (key == "neutral") {
      // The negated comparison also refuses a NaN.
      if (!(number >= 0.0 && number <= 3.3)) return "neutral must be 0..3.3 V";
      // Volts become microvolts: 1.65 gives 1650000.
      s_.oscillator.neutral_uv = static_cast<int32_t>(std::lround(number * 1e6));
    } else if (key == "base" || key == "dpv" || key == "aging") {
      if (!(std::fabs(number) <= 100000.0)) return key + " must be within 100000 ppb";
      (key == "base" ? s_.oscillator.base : key == "dpv" ? s_.oscillator.per_volt : s_.oscillator.aging_per_day) =
          std::llround(fine);
    } else if (key == "wander") {
      // The wander limit is checked after conversion, against kMaxWander in fine units.
      if (!(number >= 0.0 && fine <= static_cast<double>(sim::kMaxWander))) return "wander out of range";
      s_.oscillator.wander = std::llround(fine);
    } else {
      return "unknown oscillator parameter '" + key + "'";
    }
    return "";
  }
  std::string Receiver(const Words& w) {
    // A manual receiver type is refused here even when it parses.
    if (w.size() < 2 || !sim::ParseReceiverType(w[1], &s_.receiver) || s_.receiver == sim::ReceiverType::kManual) {
      return "receiver needs dcf77, gps or none";
    }
    // Options come in name/value pairs; for example "receiver gps jitter" with nothing after it is
    // refused.
    for (size_t i = 2; i < w.size(); i += 2) {
      if (i + 1 >= w.size()) return "receiver option '" + w[i] + "' needs a value";
      const std::string& value = w[i + 1];
      int64_t number = 0;
      if (w[i] == "jitter" || w[i] == "delay") {
        if (!ParseSpan(value, &number) || number < 0 || number > kMaxReceiverNs) {
          return w[i] + " must be a span of 0 to 400ms";
        }
        (w[i] == "jitter" ? s_.jitter_ns : s_.delay_ns) = number;
      } else if (w[i] == "sats") {
        if (!ParseInteger(value, 0, 32, &number)) return "sats must be 0..32";
        s_.satellites = static_cast<int>(number);
      } else if (w[i] == "leap") {
        // The file's "normal" maps to the fault name "none".
        if (!sim::ParseLeapFault(value == "normal" ? "none" : value, &s_.leap_fault)) {
          return "leap must be normal, announce or suppress";
        }
      } else {
        return "unknown receiver option '" + w[i] + "'";
      }
    }
    return "";
  }
  std::string OutageLine(const Words& w) {
    if (!Count(w, 3).empty()) return Count(w, 3);
    Outage o;
    // The upper bound against the run's duration is checked in Finish.
    if (!ParseSpan(w[1], &o.from_ns) || !ParseSpan(w[2], &o.to_ns) || o.from_ns < 0 || o.to_ns <= o.from_ns) {
      return "outage needs two spans from the start, the first before the second";
    }
    // A second outage is refused only after its own values were checked.
    if (!s_.outages.empty()) return "only one outage per run";
    s_.outages.push_back(o);
    return "";
  }
  std::string LeapLine(const Words& w) {
    if (!Count(w, 3).empty()) return Count(w, 3);
    Leap leap;
    int64_t direction = 0;
    // A whole multiple of 86400 seconds since the epoch is a UTC midnight.
    if (!ParseUtcInstant(w[1], &leap.utc_s) || leap.utc_s % 86400 != 0) return "leap needs a UTC midnight";
    if (w[2] != "+1" && w[2] != "-1") return "leap direction must be +1 or -1";
    ParseInteger(w[2], -1, 1, &direction);
    leap.direction = static_cast<int>(direction);
    if (s_.leaps.size() >= 8) return "at most 8 leap seconds";
    s_.leaps.push_back(leap);
    return "";
  }
  std::string Manual(const Words& w) {
    if (!Count(w, 3).empty()) return Count(w, 3);
    ManualSetting m;
    if (!ParseSpan(w[1], &m.at_ns) || m.at_ns < 0) return "manual needs a span from the start";
    // The configuration hands over milliseconds within a 32-bit word.
    if (!ParseSpan(w[2], &m.diff_ns) || std::llabs(m.diff_ns) > int64_t{2000000} * kSecond ||
        m.diff_ns % 1000000 != 0) {
      return "manual difference must be whole milliseconds, at most 2000000s";
    }
    // kMaxEvents caps the manual settings at 1000.
    if (s_.manuals.size() >= kMaxEvents) return "too many manual settings";
    s_.manuals.push_back(m);
    return "";
  }
  std::string Set(const Words& w) {
    if (!Count(w, 3).empty()) return Count(w, 3);
    const auto found = SettingSections().find(w[1]);
    if (found == SettingSections().end()) return "unknown time setting '" + w[1] + "'";
    TimeSetting setting{found->second, w[1], 0};
    // The range admits both signed and unsigned 32-bit values.
    if (!ParseInteger(w[2], -2147483648LL, 4294967295LL, &setting.value)) {
      return "value of " + w[1] + " must be a 32-bit integer";
    }
    // Each key may appear once, so SettingOr's first match is the only one.
    for (TimeSetting& existing : s_.settings) {
      if (existing.key == setting.key) return w[1] + " set twice";
    }
    s_.settings.push_back(setting);
    return "";
  }

  Scenario& s_;
  std::map<std::string, bool> seen_;
};

Words Split(const std::string& line) {
  Words words;
  std::istringstream in(line.substr(0, line.find('#')));
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

bool ParseScenario(const std::string& text, Scenario* scenario, std::string* error) {
  Scenario result;
  // The default oscillator is the tcxo preset, matching the default oscillator_name.
  result.oscillator = sim::FindOscPreset("tcxo")->model;
  Reader reader(&result);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A NUL byte marks binary input and is refused with its line number.
    if (line.find('\0') != std::string::npos) {
      *error = "line " + std::to_string(number) + ": not a text line";
      return false;
    }
    const Words words = Split(line);
    // Blank and comment-only lines are skipped but still counted, so reported numbers match the
    // file.
    if (words.empty()) continue;
    const std::string why = reader.Line(words);
    if (!why.empty()) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  const std::string why = reader.Finish();
  if (!why.empty()) {
    *error = "line 0: " + why;
    return false;
  }
  *scenario = result;
  return true;
}

int64_t SettingOr(const Scenario& scenario, const std::string& key, int64_t fallback) {
  for (const TimeSetting& setting : scenario.settings) {
    if (setting.key == key) return setting.value;
  }
  return fallback;
}

}  // namespace timesim
