/*
 * Writes the clock discipline's records to files. FormatTrimLogLine renders one regulation event
 * as a fixed-column UTC text line, and WriteTrimLogData appends that line to the trim log, adding
 * the header only when it creates the file. ReadVoltageFile and WriteVoltageFile restore and save
 * a single control voltage as text. Each function opens and closes its file within one call, so no
 * handle is kept between calls.
 */
#include "daemon/time/clock_files.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr const char* kTrimLogHeader =
    "\nTime   Date    Drift    UCtrl   PWM   Os        Ons  Cs        Cns Src St M  Aging    Window\n";

}  // namespace

void FormatTrimLogLine(const tstTrimLogLine& line, char* text, int size) {
  const time_t when = static_cast<time_t>(line.lTime);
  struct tm utc {};
  // The reentrant gmtime_r fills the local struct; tm_mon + 1 gives the 1-based month and tm_year
  // % 100 the two-digit year.
  gmtime_r(&when, &utc);
  std::snprintf(text, static_cast<size_t>(size),
                "%02d%02d%02d %02d%02d%02d %9.2E %.5f %4X %2li %11li %2li %11li %02x  %2d %1d %9.2E %6d\n",
                utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100,
                static_cast<double>(line.fDrift), static_cast<double>(line.fVoltage),
                static_cast<unsigned>(line.wConverter), static_cast<long>(line.stOffset.lSec),
                static_cast<long>(line.stOffset.lNs), static_cast<long>(line.stAccumulated.lSec),
                static_cast<long>(line.stAccumulated.lNs), static_cast<unsigned>(line.bySource),
                static_cast<int>(line.byStratum), static_cast<int>(line.byEvent),
                static_cast<double>(line.fAging), static_cast<int>(line.lWindowUs));
}

int WriteTrimLogData(const tstTrimLogLine& line) {
  // Existence is checked before opening, so the header is written only when mode "w" creates the
  // file.
  const bool exists = plat::Access(TRIM_LOG_FILE, F_OK) == 0;
  FILE* file = plat::Fopen(TRIM_LOG_FILE, exists ? "a" : "w");
  if (file == nullptr) {
    std::perror("PrintLogMsg open");
    PrintLogMsg(LOG_TYPE_ERROR, exists ? "WriteTrimLogData: couldn't open existing file"
                                       : "WriteTrimLogData: couldn't creat trim.log file");
    return -1;
  }
  if (!exists) std::fputs(kTrimLogHeader, file);
  // snprintf truncates a longer line to the 160-byte buffer.
  char text[160];
  FormatTrimLogLine(line, text, sizeof text);
  std::fputs(text, file);
  std::fclose(file);
  return 0;
}

bool ReadVoltageFile(float* voltage) {
  FILE* file = plat::Fopen(VOLTAGE_FILE, "r");
  if (file == nullptr) return false;
  float value = 0.0f;
  const bool read = std::fscanf(file, "%f", &value) == 1;
  std::fclose(file);
  // *voltage changes only on a successful parse, so the caller's preset value, such as the neutral
  // voltage, survives a missing or unreadable file.
  if (read) *voltage = value;
  return read;
}

int WriteVoltageFile(float voltage) {
  FILE* file = plat::Fopen(VOLTAGE_FILE, "w");
  if (file == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, "WriteVoltageFile: Can't open /etc/orb_uq.dat");
    return -1;
  }
  // The "%.5f " format is what ReadVoltageFile reads back with "%f".
  std::fprintf(file, "%.5f ", static_cast<double>(voltage));
  std::fclose(file);
  return 0;
}
