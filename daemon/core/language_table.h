// The language table of the daemon: the language file of the selected
// language (an ini file with the menu texts, the alarm names in section
// "ALARMTEXT" and the file's version in section "VERSION"). Loaded at start
// and when the language changes; null while no file is loaded, and every
// look-up then gives the fall-back text.
#pragma once

#include <atomic>
#include <cstddef>

#include "src/filehand/list.h"

extern std::atomic<ListStruct*> pLanguageTable;

// Length of an alarm name.
constexpr size_t ALARM_NAME_LEN = 22;

// Loads the language file "<stem><language>.res" (stem "/orbapp/bin/Language"
// in the ORB variant, "/orbapp/bin/LYRLanguage" in the LYR variant) in place
// of the table loaded before. False, with a message on standard output and
// the old table kept, when the file cannot be loaded.
bool InitMenuTables(int language);
// Disposes the table.
void ClearMenuTables();

// Copies at most `length` characters of the entry `key` of `section` into
// buffer and terminates it at `length` (buffer holds length + 1 bytes). A
// missing entry gives "No menu entry available" when length is above 22,
// else an empty text.
void GetMenuString(const char* section, const char* key, char* buffer, size_t length);
// The name of alarm n (key "Bit<n>" of section "ALARMTEXT"), at most 22
// characters; empty when missing. buffer holds ALARM_NAME_LEN + 1 bytes.
void GetAlarmName(int n, char* buffer);
