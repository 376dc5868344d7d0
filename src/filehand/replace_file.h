// Replacing a file as a whole.
#pragma once

#include <cstdio>
#include <string>

// Writes the content produced by write(stream, context) to a new file beside
// the device path filename, forces it to the storage and renames it over
// filename, so that after a crash or power loss at any moment the file is
// either complete old or complete new. The new file takes the permissions of
// the old one. Returns false (the old file untouched, the new one removed)
// if the new file cannot be created, written or synced, or the rename fails.
typedef bool (*FileWriter)(FILE* stream, const void* context);
bool ReplaceFile(const char* filename, FileWriter write, const void* context);

// The device path of the new file that ReplaceFile writes beside filename
// when called from the calling thread.
std::string ReplacementFileName(const char* filename);
