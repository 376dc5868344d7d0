// Exact a * b / c for 64-bit integers whose product needs more than 64 bits
// (frequencies in units of 1e-18 times spans in nanoseconds), the same on
// 32-bit and 64-bit machines: the product is held in four 32-bit digits.
#pragma once

#include <cstdint>

namespace sim {

struct QuotientRemainder {
  int64_t quotient = 0;   // floor(a * b / c)
  int64_t remainder = 0;  // a * b - quotient * c, 0 <= remainder < c
};

// a * b / c rounded towards minus infinity, with the remainder, for c > 0
// (c <= 0 gives 0). A quotient outside int64_t is saturated (remainder 0).
QuotientRemainder MulDivFloor(int64_t a, int64_t b, int64_t c);

// The quotient alone.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return MulDivFloor(a, b, c).quotient; }

}  // namespace sim
