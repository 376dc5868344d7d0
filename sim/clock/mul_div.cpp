/*
 * Computes floor(a * b / c) exactly. It forms the unsigned 128-bit product of the magnitudes from
 * 32-bit halves, then divides it by c, using plain 64-bit division when the high half is zero and
 * a bit-at-a-time long division otherwise. Finally it restores the sign with rounding towards
 * minus infinity, so the remainder always lies in [0, c). Quotients that do not fit in int64_t
 * saturate with remainder 0.
 */
#include "sim/clock/mul_div.h"

#include <limits>

namespace sim {
namespace {

constexpr uint64_t kLow32 = 0xFFFFFFFFu;

uint64_t Magnitude(int64_t v) {
  // Negation in unsigned arithmetic, so INT64_MIN gives 2^63 without a signed overflow.
  return v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
}

// 128-bit unsigned product of two 64-bit values, as high and low halves.
void Multiply(uint64_t a, uint64_t b, uint64_t* high, uint64_t* low) {
  uint64_t a0 = a & kLow32, a1 = a >> 32, b0 = b & kLow32, b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Each of the three terms is below 2^32, so their sum fits and carries the low half's overflow
  // into bit 32 and above.
  uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  *low = (middle << 32) | (p00 & kLow32);
  *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// (high:low) / d for high < d: quotient and remainder, one bit at a time.
void Divide(uint64_t high, uint64_t low, uint64_t d, uint64_t* quotient, uint64_t* remainder) {
  uint64_t rem = high;
  uint64_t q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // A set top bit means the shifted remainder is at least 2^64 > d, so d must be taken off; the
    // unsigned wrap of the subtraction still gives the right value.
    bool carry = (rem >> 63) != 0;
    rem = (rem << 1) | ((low >> bit) & 1u);
    q <<= 1;
    if (carry || rem >= d) {
      rem -= d;
      q |= 1u;
    }
  }
  *quotient = q;
  *remainder = rem;
}

}  // namespace

QuotientRemainder MulDivFloor(int64_t a, int64_t b, int64_t c) {
  if (c <= 0) return QuotientRemainder{};
  const bool negative = (a < 0) != (b < 0) && a != 0 && b != 0;
  uint64_t high = 0, low = 0;
  Multiply(Magnitude(a), Magnitude(b), &high, &low);
  const uint64_t d = static_cast<uint64_t>(c);
  QuotientRemainder result;
  // high >= d means the quotient is at least 2^64.
  if (high >= d) {  // the quotient has more than 64 bits
    result.quotient = negative ? std::numeric_limits<int64_t>::min()
                               : std::numeric_limits<int64_t>::max();
    return result;
  }
  uint64_t q = 0, r = 0;
  if (high == 0) {
    q = low / d;
    r = low % d;
  } else {
    Divide(high, low, d, &q, &r);
  }
  // |a*b| = q*d + r; floor of the signed quotient.
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!negative) {
    if (q > kMax) {
      result.quotient = std::numeric_limits<int64_t>::max();
      return result;
    }
    result.quotient = static_cast<int64_t>(q);
    result.remainder = static_cast<int64_t>(r);
  } else {
    // Example: a = -7, b = 1, c = 2 gives q = 3, r = 1, so mq = 4, the quotient is -4 and the
    // remainder is 2 - 1 = 1 (-4 * 2 + 1 = -7).
    uint64_t mq = q + (r != 0 ? 1u : 0u);  // magnitude of the floor
    if (mq > kMax + 1) {
      result.quotient = std::numeric_limits<int64_t>::min();
      return result;
    }
    // A magnitude of exactly 2^63 is INT64_MIN, which cannot be negated from a positive int64_t.
    result.quotient = mq == kMax + 1 ? std::numeric_limits<int64_t>::min()
                                     : -static_cast<int64_t>(mq);
    result.remainder = r != 0 ? static_cast<int64_t>(d - r) : 0;
  }
  return result;
}

}  // namespace sim
