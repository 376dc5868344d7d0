// The oscillator types of the simulated board: the model of each and the
// quartz parameters the device's clock discipline reads for it from
// "/orbapp/bin/coretype%03i.conf" (same drift per volt and neutral voltage).
#pragma once

#include <cstdint>
#include <string>

#include "sim/clock/oscillator.h"

namespace sim {

// Values of the section "[CORE_PARAM]", as written in the file.
struct QuartzFileValues {
  const char* drift_per_volt;         // fDriftPerVolt, relative change per volt
  const char* neutral_voltage;        // fNeutralVoltage, V
  const char* voltage_range;          // fVoltageRange, V
  const char* ctrl_loop_constant;     // fCtrlLoopConstant
  const char* sample_nbr;             // bySampleNbr
  const char* start_interval;         // lStartInterval, s
  const char* measurement_interval;   // lMeasurementInterval, s
  const char* drift_threshold;        // lDriftThreshold, ns
  const char* max_corr_drift;         // lMaxCorrDrift, ns/s
  const char* warm_up_time;           // lQuartzWarmUpTime, s
  const char* attenuation_factor;     // fAttenuationFactor
};

struct OscPreset {
  const char* name;
  OscModel model;               // aging_origin_ns 0: set when the model is chosen
  bool has_quartz_file;         // a type the device can be configured for
  QuartzFileValues quartz;
};

// The presets, ending with a null name.
const OscPreset* OscPresets();
const OscPreset* FindOscPreset(const std::string& name);
const OscPreset* FindOscPresetByType(uint32_t type);
// The model of a fresh board: the factory configuration's quartz type 0.
OscModel DefaultOscModel(int64_t true_ns);
// The text of a quartz parameter file.
std::string QuartzFileText(const OscPreset& preset);

}  // namespace sim
