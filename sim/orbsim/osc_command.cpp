// orbsim osc: the board's oscillator model, shown and chosen.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "sim/clock/fine_ns.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/clock/wander.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

// Shared by the argument errors of Osc. A bad key=value gets its own message instead.
constexpr const char kUsageText[] =
    "usage: orbsim osc [type tcxo|ocxo|ideal | set base=PPB dpv=PPB neutral=V wander=PPB "
    "aging=PPB seed=N ...]";

// A frequency given in ppb, as 1e-18.
bool ParsePpb(const std::string& text, int64_t limit_ppb, int64_t* freq) {
  // Starts at zero, but it is used only after ParseNumber succeeds.
  double ppb = 0;
  // The negated comparison also rejects NaN, because every comparison with NaN is false. For
  // example, limit 100000 accepts "-100000" but not "100000.1".
  if (!ParseNumber(text, &ppb) || !(std::fabs(ppb) <= static_cast<double>(limit_ppb))) return false;
  *freq = std::llround(ppb * static_cast<double>(sim::kFreqPerPpb));
  // The result is rounded to the nearest unit of 1e-18. So "2.5" becomes 2.5 × kFreqPerPpb, which
  // is 2500000000.
  return true;
}

// One "key=value" of `osc set` applied to the model.
bool ApplySetting(const std::string& setting, sim::OscModel* model) {
  // Splits at the first '=' only, so any later '=' becomes part of the value and fails to parse.
  size_t equals = setting.find('=');
  if (equals == std::string::npos) return false;
  std::string key = setting.substr(0, equals);
  std::string value = setting.substr(equals + 1);
  if (key == "base") return ParsePpb(value, 100000, &model->base);
  if (key == "dpv") return ParsePpb(value, 100000, &model->per_volt);
  // The limit is kMaxWander converted to whole ppb by integer division, so any fraction of a ppb
  // in the limit is dropped.
  if (key == "wander") return ParsePpb(value, sim::kMaxWander / sim::kFreqPerPpb, &model->wander);
  if (key == "aging") return ParsePpb(value, 10000, &model->aging_per_day);
  if (key == "neutral") {
    double volts = 0;
    // Accepts 0 to 3.3 V inclusive. The negated form again rejects NaN.
    if (!ParseNumber(value, &volts) || !(volts >= 0.0 && volts <= 3.3)) return false;
    // Stored in microvolts. For example, "1.65" gives 1650000.
    model->neutral_uv = static_cast<int32_t>(std::lround(volts * 1e6));
    return true;
  }
  if (key == "seed") {
    long long seed = 0;
    // ParseInt works in long long, so seeds are limited to the non-negative int64 range even
    // though the field is uint64_t.
    if (!ParseInt(value, 0, 0x7FFFFFFFFFFFFFFFLL, &seed)) return false;
    model->seed = static_cast<uint64_t>(seed);
    return true;
  }
  // An unknown key fails here, and Osc reports it as a bad setting.
  return false;
}

// For a model whose type has no preset, shows "type N" instead of a name.
std::string TypeName(uint32_t type) {
  const sim::OscPreset* preset = sim::FindOscPresetByType(type);
  return preset != nullptr ? preset->name : "type " + std::to_string(type);
}

// Reads the clock once, so every value printed comes from the same reading.
int Show(sim::SimClock& clock) {
  sim::ClockReading reading = clock.Read();
  const sim::OscModel& m = reading.params.osc;
  std::printf("type:          %s (quartz type %" PRIu32 ")\n", TypeName(m.type).c_str(), m.type);
  std::printf("base error:    %s\n", FormatPpb(m.base).c_str());
  std::printf("per volt:      %s/V around %.6f V\n", FormatPpb(m.per_volt).c_str(),
              static_cast<double>(m.neutral_uv) / 1e6);
  std::printf("wander:        %s (about a day's change), seed %" PRIu64 "\n",
              FormatPpb(m.wander).c_str(), m.seed);
  std::printf("aging:         %s per day\n", FormatPpb(m.aging_per_day).c_str());
  // Shows the control word next to the voltage it maps to, for comparison with the neutral voltage
  // above.
  std::printf("control word:  %" PRIu16 " (%.6f V)\n", reading.params.osc_word,
              static_cast<double>(sim::ControlMicrovolts(reading.params.osc_word)) / 1e6);
  std::printf("frequency now: %s\n", FormatPpb(reading.frequency.oscillator).c_str());
  return kOk;
}

}  // namespace

// %+ always prints a sign. With 1234000000 in units of 1e-18 this gives "+1.234000 ppb". The
// 48-character buffer holds the widest int64 value.
std::string FormatPpb(int64_t freq) {
  char text[48];
  std::snprintf(text, sizeof text, "%+.6f ppb",
                static_cast<double>(freq) / static_cast<double>(sim::kFreqPerPpb));
  return text;
}

// Any change is followed by Show, which reads the clock again, so the output reflects the model
// just stored.
int Osc(const sim::Board& board, const Args& args) {
  sim::SimClock clock(board);
  if (args.empty()) return Show(clock);
  if (args[0] == "type" && args.size() == 2) {
    const sim::OscPreset* preset = sim::FindOscPreset(args[1]);
    if (preset == nullptr) return UsageError(kUsageText);
    sim::OscModel model = preset->model;
    // Restarts aging at the current true time, so a newly chosen preset has no aging behind it.
    model.aging_origin_ns = clock.Read().true_ns;
    clock.SetOscillator(model);
    return Show(clock);
  }
  if (args[0] == "set" && args.size() >= 2) {
    // Starts from the current model, so keys not given keep their values.
    sim::OscModel model = clock.Read().params.osc;
    for (size_t i = 1; i < args.size(); ++i) {
      // Every setting is checked before anything is stored, so one bad setting leaves the
      // oscillator unchanged.
      if (!ApplySetting(args[i], &model)) return UsageError("bad setting '" + args[i] + "'");
    }
    clock.SetOscillator(model);
    return Show(clock);
  }
  return UsageError(kUsageText);
}

}  // namespace orbsim
