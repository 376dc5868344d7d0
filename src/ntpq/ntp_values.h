// The values of a variable list as the status query stores them.
#pragma once

#include <cstdint>
#include <string>

namespace ntpq {

// A decimal number with an optional sign, fraction and exponent
// ("-0.0123", "6e-05", as the daemons print them) times 1000, cut toward
// zero to a whole number and held to the int32_t range. False when the
// text is no such number.
bool ParseThousandths(const std::string& text, int32_t* value);

// An unsigned number as the standard query program reads one: "0x..."
// hexadecimal, a leading 0 octal, else decimal. False on other text or
// beyond 32 bits.
bool ParseUnsigned(const std::string& text, uint32_t* value);

// An IPv4 address in dotted form, in network order; all ones when the text
// is not an address (a reference clock's code such as "GPS").
uint32_t ParseAddress(const std::string& text);

}  // namespace ntpq
