// The run-time options and the report files of ThreadSanitizer for a program
// under test: with log_path=PREFIX every instrumented process writes its
// reports to a file "PREFIX.<pid>" of its own.
#pragma once

#include <string>

namespace race {

// TSAN_OPTIONS for a program that shall go on after a report, write its
// reports (and the line that shows it runs instrumented) to files of the
// prefix, and skip the reports the suppressions file names.
std::string TsanOptions(const std::string& log_prefix, const std::string& suppressions);

// The line every instrumented process writes at its start with these options.
constexpr const char* kTsanRunning = "Running under ThreadSanitizer";
// The head line of every report.
constexpr const char* kTsanWarning = "WARNING: ThreadSanitizer";

// All report files of the prefix, each headed by its name ("" when there are
// none).
std::string ReadTsanLogs(const std::string& log_prefix);

}  // namespace race
