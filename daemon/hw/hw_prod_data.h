// Production data from its text file to the board's FRAM.
#pragma once

// Reads the one-line text form from `path` and writes the record to the
// FRAM; 0, or -1 when the file cannot be read or the write fails.
int WriteProductData(const char* path);
