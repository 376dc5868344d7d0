// The exact multiply-divide of the device clock's arithmetic, at the limits
// of 64 bits, the same on 32-bit and 64-bit builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sim/clock/mul_div.h"

namespace sim {
namespace {

// The extremes of int64_t, where a*b overflows 64 bits and the result must saturate.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// MulDivFloor gives floor(a*b/c) with a remainder in [0, c). For example, -7*3/2 = -10.5 floors to
// -11 with remainder -21 - (-22) = 1. For kMax*3/(kMax-1), 3*kMax = 3*(kMax-1) + 3, giving 3 rem
// 3. kMax*4/2 exceeds the range and saturates to kMax. A divisor of 0 gives 0 and 0.
TEST(MulDivTest, QuotientAndRemainderByCase) {
  struct Case {
    const char* name;
    int64_t a, b, c;
    int64_t quotient, remainder;
  } const kCases[] = {
      {"small", 7, 3, 2, 10, 1},
      {"negative rounds down", -7, 3, 2, -11, 1},
      {"both negative", -7, -3, 2, 10, 1},
      {"zero", 0, kMin, 5, 0, 0},
      {"product past 64 bits", int64_t{1} << 40, int64_t{1} << 40, int64_t{1} << 30, int64_t{1} << 50, 0},
      {"1e18 units over ten years", int64_t{1000000000000}, int64_t{315360000} * 1000000000,
       int64_t{1000000000000000000}, int64_t{315360000000}, 0},
      {"max times max over max", kMax, kMax, kMax, kMax, 0},
      {"max times max over max with rest", kMax, kMax - 1, kMax, kMax - 1, 0},
      {"min times one", kMin, 1, 1, kMin, 0},
      {"min times max over max", kMin, kMax, kMax, kMin, 0},
      {"min times -1 over 2", kMin, -1, 2, int64_t{1} << 62, 0},
      {"wide remainder", kMax, 3, kMax - 1, 3, 3},
      {"negative wide", -kMax, 3, kMax - 1, -4, kMax - 1 - 3},
      {"saturates high", kMax, 4, 2, kMax, 0},
      {"saturates low", kMin, 4, 2, kMin, 0},
      {"min times -1 saturates", kMin, -1, 1, kMax, 0},
      {"divisor not positive", 5, 5, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    QuotientRemainder qr = MulDivFloor(c.a, c.b, c.c);
    EXPECT_EQ(qr.quotient, c.quotient) << c.name;
    EXPECT_EQ(qr.remainder, c.remainder) << c.name;
  }
}

// Every product of a few bit patterns, checked against a * b == q * c + r
// in 64-bit wrap-around arithmetic and 0 <= r < c where nothing saturates.
TEST(MulDivTest, QuotientTimesDivisorPlusRemainderIsTheProduct) {
  // Mixed signs and magnitudes beyond 32 bits, so many products need more than 64 bits.
  const int64_t values[] = {1, 3, 1000000007, -999999937, int64_t{1} << 31, -(int64_t{1} << 33),
                            int64_t{0x123456789ABCDEF}, -int64_t{0x0FEDCBA987654321}, kMax / 3};
  const int64_t divisors[] = {1, 7, 1000000000, int64_t{1000000000000000000}, kMax, int64_t{1} << 40};
  for (int64_t a : values) {
    for (int64_t b : values) {
      for (int64_t c : divisors) {
        QuotientRemainder qr = MulDivFloor(a, b, c);
        // Saturated results do not satisfy the identity, so they are skipped.
        if (qr.quotient == kMax || qr.quotient == kMin) continue;
        // Unsigned multiplication wraps modulo 2^64, so the identity is checked in wrap-around
        // arithmetic without signed overflow.
        uint64_t product = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
        uint64_t back = static_cast<uint64_t>(qr.quotient) * static_cast<uint64_t>(c) +
                        static_cast<uint64_t>(qr.remainder);
        EXPECT_EQ(product, back) << a << " * " << b << " / " << c;
        EXPECT_GE(qr.remainder, 0);
        // The remainder must lie in [0, c), as floor division requires.
        EXPECT_LT(qr.remainder, c);
      }
    }
  }
}

}  // namespace
}  // namespace sim
