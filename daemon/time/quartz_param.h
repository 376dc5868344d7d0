// The quartz parameters of the oscillator type: read from the type's ini
// file ("/orbapp/bin/coretype%03i.conf", section "CORE_PARAM"), and the
// process-wide current record that the time thread loads before it raises
// the quartz-reload flag and the clock discipline copies when it takes it.
#pragma once

#include <cstddef>
#include <cstdint>

struct tstQuartzConfig {
  float fDriftPerVolt;          // relative frequency change per volt
  float fNeutralVoltage;        // start voltage, centre of the range (V)
  float fVoltageRange;          // allowed range around the neutral voltage (V)
  float fCtrlLoopConstant;      // read, not used by the loop
  uint8_t bySampleNbr;          // read, not used by the loop
  uint32_t lStartInterval;      // first drift measurement interval (s)
  uint32_t lMeasurementInterval;  // interval up to which it doubles (s)
  uint32_t lDriftThreshold;     // early end of a measurement (ns)
  uint32_t lMaxCorrDrift;       // jitter-filter unit, drift alarm limit (ns/s)
  uint32_t lQuartzWarmUpTime;   // no drift measurement during warm-up (s)
  float fAttenuationFactor;     // gain divisor of the voltage correction
};

constexpr const char* QUARTZ_FILE_PREFIX = "/orbapp/bin/coretype";
constexpr const char* QUARTZ_SECTION = "CORE_PARAM";

// Device path of the parameter file of a quartz type ("...coretype007.conf").
void QuartzFileName(uint8_t type, char* name, size_t size);

// Reads the parameters of the type: 0 when its file was read. When it is
// missing, prints "GetQuarzParam: no Config file" and reads the file of type
// 0 the same way, returning -1; when that is missing too, prints
// "GetQuarzParam: no default Config file", sets every parameter to 0 and
// returns -1. A key missing from a file gives 0.
int GetQuarzParam(uint8_t type, tstQuartzConfig* config);

// GetQuarzParam into the current record (same result). The copy below never
// sees a half-written record.
int LoadQuartzConfig(uint8_t type);
// A copy of the current record (all 0 before the first load).
tstQuartzConfig CurrentQuartzConfig();
