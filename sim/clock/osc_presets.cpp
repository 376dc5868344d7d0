#include "sim/clock/osc_presets.h"

namespace sim {
namespace {

constexpr int64_t kPpb = kFreqPerPpb;

// Figures: a TCXO is off by the order of 1 ppm over temperature, ages by the
// order of 1 ppm a year and is pulled a few ppm over its control range; an
// OCXO wanders by 1e-11 to 1e-9 a day, ages by 1e-11 to 1e-10 a day, warms
// up over hours and is pulled by well under 1 ppm.
const OscPreset kPresets[] = {
    {"tcxo",
     {0, 500 * kPpb, 2000 * kPpb, 1650000, 20 * kPpb, 1, 2740 * kPpb / 1000, 0},
     true,
     {"2.0E-6", "1.65", "3.0", "1.0", "10", "300", "3600", "100000", "5000", "60", "2.0"}},
    {"ocxo",
     {1, 20 * kPpb, 40 * kPpb, 1650000, 200 * kPpb / 1000, 1, 50 * kPpb / 1000, 0},
     true,
     {"4.0E-8", "1.65", "3.0", "1.0", "10", "600", "7200", "10000", "200", "3600", "4.0"}},
    {"ideal", {kIdealOscType, 0, 0, 0, 0, 0, 0, 0}, false, {}},
    {nullptr, {}, false, {}},
};

}  // namespace

const OscPreset* OscPresets() { return kPresets; }

const OscPreset* FindOscPreset(const std::string& name) {
  for (const OscPreset* p = kPresets; p->name != nullptr; ++p) {
    if (name == p->name) return p;
  }
  return nullptr;
}

const OscPreset* FindOscPresetByType(uint32_t type) {
  for (const OscPreset* p = kPresets; p->name != nullptr; ++p) {
    if (p->model.type == type) return p;
  }
  return nullptr;
}

OscModel DefaultOscModel(int64_t true_ns) {
  OscModel model = kPresets[0].model;
  model.aging_origin_ns = true_ns;
  return model;
}

std::string QuartzFileText(const OscPreset& preset) {
  const QuartzFileValues& q = preset.quartz;
  std::string text = "[CORE_PARAM]\n";
  auto line = [&text](const char* key, const char* value) {
    text += std::string(key) + "=" + value + "\n";
  };
  line("fDriftPerVolt", q.drift_per_volt);
  line("fNeutralVoltage", q.neutral_voltage);
  line("fVoltageRange", q.voltage_range);
  line("fCtrlLoopConstant", q.ctrl_loop_constant);
  line("bySampleNbr", q.sample_nbr);
  line("lStartInterval", q.start_interval);
  line("lMeasurementInterval", q.measurement_interval);
  line("lDriftThreshold", q.drift_threshold);
  line("lMaxCorrDrift", q.max_corr_drift);
  line("lQuartzWarmUpTime", q.warm_up_time);
  line("fAttenuationFactor", q.attenuation_factor);
  return text;
}

}  // namespace sim
