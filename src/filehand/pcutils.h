// Line reading and direct lookups in ini-format files.
#pragma once

#include <cstdio>

// One line of any length as a new heap string including its line feed (a
// last line without one gets it appended); null at end of file. If the
// buffer cannot grow, the text read so far is returned without line feed.
char* ReadString(FILE* stream);

// Value of key in section of the ini-format file at the device path
// filename, read straight from the file; a new heap string, or null when the
// file cannot be opened or the key is not there. Section and key compare
// case-insensitively; a null or empty section searches the whole file.
char* GetINI(const char* filename, const char* section, const char* key);
