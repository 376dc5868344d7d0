// The board's A/D converter channels "/dev/adc0" .. "/dev/adc3": a read of
// two bytes gives one 12-bit sample, little-endian. Values are usable only
// within 1..4094.
#pragma once

constexpr int kAdcMinValid = 1;
constexpr int kAdcMaxValid = 4094;

// Opens the node read-only, reads one 16-bit value and closes it. Returns the
// value (0 when nothing was read), or -1 when the node cannot be opened.
int ReadADC(const char* path);
