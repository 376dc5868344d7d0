/*
 * Turns a line's analogue input into a smoothed current and splits the shared supply between the
 * two lines. ReadLineCurrent updates a running value the caller keeps between calls.
 * LineCurrentBudget weighs the other line's current by line type and then checks it against the
 * limit.
 */
#include "daemon/outputs/line_current.h"

#include "daemon/hw/hw_adc.h"

namespace {

constexpr float kAdcScale = 0.45166015625f;
constexpr float kShuntScale = 0.6167567567567568f;
constexpr float kOffset = 10.0f;
constexpr double kKRLRatio = 1.429;  // impulse / DCF current per KRL current
constexpr double kKRLLimit = 700;
constexpr double kImpulseLimit = 1000;

}  // namespace

const char* LineCurrentInput(int line) { return line == 1 ? "/dev/adc3" : "/dev/adc1"; }

int ReadLineCurrent(int line, float& current) {
  const int raw = ReadADC(LineCurrentInput(line));
  if (raw < 0) return -1;
  if (raw >= kAdcMinValid && raw <= kAdcMaxValid) {
    // Each valid sample is averaged with the held value. With a held value of 100 and raw 1000,
    // the sample gives 1000 × 0.4517 × 0.6168 ≈ 278.56, less 10 is 268.56, and (100 + 268.56) / 2
    // ≈ 184.28. A sample out of range leaves the value unchanged and still returns 0.
    current = (current + static_cast<float>(raw) * kAdcScale * kShuntScale - kOffset) * 0.5f;
  }
  return 0;
}

uint16_t LineCurrentBudget(uint8_t ownType, uint16_t ownCurrent, uint8_t otherType, uint16_t otherCurrent) {
  double other = otherCurrent;
  double limit = kImpulseLimit;
  if (ownType == LINE_TYPE_KRL) {
    limit = kKRLLimit;
    if (otherType == LINE_TYPE_IMPULSE) other /= kKRLRatio;
  } else if (otherType == LINE_TYPE_KRL) {
    other *= kKRLRatio;
  }
  // Example: own KRL line at 400, other impulse line at 500. The other counts as 500 / 1.429 ≈
  // 349.9, the sum 749.9 exceeds 700, so the budget is 700 − 349.9, truncated to 350.
  if (ownCurrent + other <= limit) return ownCurrent;
  return other >= limit ? 0 : static_cast<uint16_t>(limit - other);
}
