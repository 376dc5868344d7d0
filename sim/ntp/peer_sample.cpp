// NTP samples of ntpsec's system peer for the device.
#include "sim/ntp/peer_sample.h"

#include <cstring>

#include "src/ntpq/ntp_values.h"

namespace sim {
namespace {

constexpr uint8_t kNtpSampleType = 3;
constexpr int kSystemPeer = 6;  // selection code '*' of an association's status
constexpr uint32_t kMaxStratum = 16;

// Linear scan returning the value of the first variable with that name, or null; the pointer is
// valid only as long as `variables` lives.
const std::string* Find(const std::vector<ntpq::Variable>& variables, const char* name) {
  for (const ntpq::Variable& variable : variables) {
    if (variable.name == name) return &variable.value;
  }
  return nullptr;
}

// Low byte first: 0x01020304 is stored as 04 03 02 01, and a negative value goes in as its
// two's-complement bits.
void PutLe32(uint8_t* at, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

bool MakeNtpSample(const std::vector<ntpq::Variable>& variables,
                   uint8_t (&record)[kNtpSampleSize]) {
  const std::string* offset_text = Find(variables, "offset");
  int32_t offset_us = 0;  // the milliseconds of "offset" x 1000
  if (offset_text == nullptr || !ntpq::ParseThousandths(*offset_text, &offset_us)) return false;
  // A missing stratum stays 16, the largest value the record carries, and a larger parsed one is
  // cut to 16.
  uint32_t stratum = kMaxStratum;
  uint32_t reach = 0;
  const std::string* text = Find(variables, "stratum");
  if (text != nullptr && ntpq::ParseUnsigned(*text, &stratum) && stratum > kMaxStratum) {
    stratum = kMaxStratum;
  }
  text = Find(variables, "reach");
  if (text != nullptr) ntpq::ParseUnsigned(*text, &reach);
  std::memset(record, 0, sizeof record);
  record[1] = kNtpSampleType;
  // Integer division truncates toward zero, so both parts keep the offset's sign: -2500000 us
  // gives -2 s and -500000 us.
  PutLe32(&record[4], offset_us / 1000000);
  PutLe32(&record[8], offset_us % 1000000);
  record[56] = static_cast<uint8_t>(stratum);
  record[58] = static_cast<uint8_t>(reach);
  return true;
}

bool PeerSampler::Poll() {
  if (!client_.Open("127.0.0.1", "123")) return false;
  std::vector<ntpq::AssocStatus> associations;
  bool put = false;
  if (client_.ReadStatus(&associations) == 0) {
    for (const ntpq::AssocStatus& association : associations) {
      // Bits 8-10 of the status hold the selection code, and only the system peer is sampled;
      // every path below ends the loop, so a poll puts at most one sample.
      if (((association.status >> 8) & 0x7) != kSystemPeer) continue;
      std::string text;
      if (client_.ReadVariables(association.id, &text) != 0) break;
      std::vector<ntpq::Variable> variables = ntpq::ParseVariables(text);
      const std::string* source = Find(variables, "srcadr");
      const std::string* rec = Find(variables, "rec");
      // Reference clocks (the device's own time, the local clock) are no samples.
      if (source == nullptr || source->compare(0, 8, "127.127.") == 0) break;
      std::string stamp = rec != nullptr ? *rec : "";
      // The same peer with the same "rec" stamp is a measurement already put; last_peer_ and
      // last_rec_ change only after a successful put, so a failed put is tried again on the next
      // poll.
      if (*source == last_peer_ && stamp == last_rec_) break;
      uint8_t record[kNtpSampleSize];
      if (MakeNtpSample(variables, record) && PutNtpSample(board_, record) == 0) {
        last_peer_ = *source;
        last_rec_ = stamp;
        put = true;
      }
      break;
    }
  }
  client_.Close();
  return put;
}

}  // namespace sim
