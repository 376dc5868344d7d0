/*
 * Builds a sample record from ntpdig's JSON by taking the digits after "stratum": and passing
 * offset 0, that stratum and reach 1 to MakeNtpSample.
 */
#include "sim/ntp/step_sample.h"

#include <vector>

#include "sim/ntp/peer_sample.h"

namespace sim {

bool MakeStepSample(const std::string& ntpdig_json, uint8_t (&record)[kNtpSampleSize]) {
  const std::string key = "\"stratum\":";
  const size_t at = ntpdig_json.find(key);
  if (at == std::string::npos) return false;
  // Only digits directly after the colon count, so a space there leaves the text empty.
  const size_t end = ntpdig_json.find_first_not_of("0123456789", at + key.size());
  const std::string stratum = ntpdig_json.substr(at + key.size(), end - at - key.size());
  if (stratum.empty()) return false;
  const std::vector<ntpq::Variable> variables = {{"offset", "0"}, {"stratum", stratum}, {"reach", "1"}};
  return MakeNtpSample(variables, record);
}

}  // namespace sim
