// The files of the clock discipline: the trim log of every regulation event
// and the file that keeps the last control voltage across restarts.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"

constexpr const char* TRIM_LOG_FILE = "/ram/trim.log";
constexpr const char* VOLTAGE_FILE = "/etc/orb_uq.dat";

// Event codes of the trim log besides the adjust mode of a drift measurement.
constexpr uint8_t TRIM_EVENT_TIME_SET = 1;
constexpr uint8_t TRIM_EVENT_WINDOW = 8;
constexpr uint8_t TRIM_EVENT_START = 9;

struct tstTrimLogLine {
  int64_t lTime;          // UTC of the event
  float fDrift;
  float fVoltage;
  uint16_t wConverter;
  tstTimeS_NS stOffset;   // current correction
  tstTimeS_NS stAccumulated;
  uint8_t bySource;
  uint8_t byStratum;
  uint8_t byEvent;
  float fAging;
  uint32_t lWindowUs;
};

// The line as it goes into the trim log (buffer of at least 128 bytes).
void FormatTrimLogLine(const tstTrimLogLine& line, char* text, int size);
// Appends the line to "/ram/trim.log", creating it with its header line.
// 0, or -1 (logged) when the file cannot be opened.
int WriteTrimLogData(const tstTrimLogLine& line);

// The voltage saved in "/etc/orb_uq.dat"; false when there is none.
bool ReadVoltageFile(float* voltage);
// Saves the voltage as "%.5f "; 0 or -1 (logged).
int WriteVoltageFile(float voltage);
