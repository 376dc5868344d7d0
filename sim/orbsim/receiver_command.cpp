// orbsim receiver: the receivers behind the DCF inputs, shown and set.
//
//   orbsim receiver [1|2] [type dcf77|gps|none] [outage now SECONDS | outage FROM TO |
//                   outage off] [noise NS] [delay NS] [leap normal|announce|suppress]
//                   [sats N] [seed N]
//   orbsim receiver 1 partner ROOT [delay NS] [outage ...]
//   orbsim receiver 1 type none
//
// Without an input number the receiver input 2 is meant; without settings
// both inputs (or the one named) are shown. FROM and TO are UTC instants
// written YYYY-MM-DDTHH:MM:SS. Input 1 takes the redundancy partner's
// optical-link output: ROOT is the partner device's root, which must share
// this device's world; the delay is the cable's (500 ns by default), an
// outage a pulled cable.
#include <cinttypes>
#include <cstdio>

#include "sim/clock/clock_state.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/receivers/civil_time.h"
#include "sim/receivers/partner_input.h"
#include "sim/receivers/receiver_input.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world.h"

namespace orbsim {
namespace {

const char kReceiverUsage[] =
    "usage: orbsim receiver [1|2] [type dcf77|gps|none] [outage now SECONDS|outage FROM TO|outage off]\n"
    "                       [noise NS] [delay NS] [leap normal|announce|suppress] [sats N] [seed N]\n"
    "       orbsim receiver 1 partner ROOT [delay NS] [outage ...]";

std::string FormatTrue(int64_t true_ns) {
  const int64_t utc_ns = sim::UtcOfTrue(true_ns);
  const int64_t utc_s = sim::FloorDiv(utc_ns, sim::kNsPerSec);
  return FormatUtc(utc_s, utc_ns - utc_s * sim::kNsPerSec);
}

// "YYYY-MM-DDTHH:MM:SS" (UTC) -> true instant.
bool ParseInstant(const std::string& text, int64_t* true_ns) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6 ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0) {
    return false;
  }
  *true_ns = sim::TrueOfUtc(sim::UtcSecondsOf(year, month, day, hour, minute, second) * sim::kNsPerSec);
  return true;
}

void Show(const sim::Board& board, int input) {
  const sim::ReceiverSettings s = sim::GetReceiver(board, input);
  const sim::ReceiverType type = sim::TypeOf(s);
  std::printf("input %d: %s\n", input, sim::ReceiverTypeName(type));
  if (type != sim::ReceiverType::kDcf77 && type != sim::ReceiverType::kGps && type != sim::ReceiverType::kPartner) {
    return;
  }
  const int64_t now = sim::TrueNow();
  if (type == sim::ReceiverType::kPartner) std::printf("  partner:     %s\n", sim::PartnerRoot(board).c_str());
  std::printf("  switched on: %s\n", FormatTrue(s.start_ns).c_str());
  std::printf("  delay:       %" PRId64 " ns extra\n", s.extra_delay_ns);
  std::printf("  noise:       %" PRId64 " ns RMS\n", s.jitter_ns);
  if (s.outage_from_ns < s.outage_to_ns) {
    std::printf("  outage:      %s .. %s%s\n", FormatTrue(s.outage_from_ns).c_str(),
                FormatTrue(s.outage_to_ns).c_str(), sim::InOutage(s, now) ? " (now)" : "");
  } else {
    std::printf("  outage:      none\n");
  }
  std::printf("  leap:        %s\n", sim::LeapFaultName(static_cast<sim::LeapFault>(s.leap_fault)));
  if (type == sim::ReceiverType::kGps) std::printf("  satellites:  %u\n", s.satellites);
  std::printf("  seed:        %" PRIu32 "\n", s.seed);
  uint32_t counter = 0;
  if (sim::ReceiverCounterAt(board, input, now, &counter)) std::printf("  marks:       %" PRIu32 "\n", counter);
}

// Applies one setting at args[*i] to `s`; advances *i past it. A usage
// error text, or empty. A new type connects a fresh receiver (`reconnect`);
// a partner names its root (`partner`).
std::string Apply(const Args& args, size_t* i, sim::ReceiverSettings* s, bool* reconnect, std::string* partner) {
  const std::string& key = args[*i];
  const std::string* first = *i + 1 < args.size() ? &args[*i + 1] : nullptr;
  const std::string* second = *i + 2 < args.size() ? &args[*i + 2] : nullptr;
  long long number = 0;
  *i += 2;
  if (first == nullptr) return key + " needs a value";
  if (key == "type") {
    sim::ReceiverType type;
    if (!sim::ParseReceiverType(*first, &type) || type == sim::ReceiverType::kManual ||
        type == sim::ReceiverType::kPartner) {
      return "type must be dcf77, gps or none (a partner is named with 'partner ROOT')";
    }
    const uint32_t seed = s->seed;
    *s = sim::DefaultReceiver(type, sim::TrueNow());
    s->seed = seed;
    *reconnect = true;
  } else if (key == "partner") {
    *s = sim::DefaultReceiver(sim::ReceiverType::kPartner, sim::TrueNow());
    *partner = *first;
    *reconnect = true;
  } else if (key == "outage") {
    int64_t from = 0, to = 0;
    if (*first != "off") {
      ++*i;
      if (second != nullptr && *first == "now" && ParseInt(*second, 1, 100000000, &number)) {
        from = sim::TrueNow();
        to = from + number * sim::kNsPerSec;
      } else if (second == nullptr || !ParseInstant(*first, &from) || !ParseInstant(*second, &to) || from >= to) {
        return "outage needs 'now SECONDS', 'FROM TO' (YYYY-MM-DDTHH:MM:SS UTC, FROM before TO) or 'off'";
      }
    }
    s->outage_from_ns = from;
    s->outage_to_ns = to;
  } else if (key == "noise" || key == "delay") {
    if (!ParseInt(*first, 0, sim::kMaxMarkDelayNs - 1, &number)) {
      return key + " needs nanoseconds (0.." + std::to_string(sim::kMaxMarkDelayNs - 1) + ")";
    }
    (key == "noise" ? s->jitter_ns : s->extra_delay_ns) = number;
  } else if (key == "leap") {
    sim::LeapFault fault;
    if (!sim::ParseLeapFault(*first, &fault)) return "leap must be normal, announce or suppress";
    s->leap_fault = static_cast<uint8_t>(fault);
  } else if (key == "sats") {
    if (!ParseInt(*first, 0, 255, &number)) return "sats needs a number (0..255)";
    s->satellites = static_cast<uint8_t>(number);
  } else if (key == "seed") {
    if (!ParseInt(*first, 0, 0xFFFFFFFFll, &number)) return "seed needs a number (0..4294967295)";
    s->seed = static_cast<uint32_t>(number);
  } else {
    return "unknown receiver setting '" + key + "'";
  }
  return "";
}

}  // namespace

int Receiver(const sim::Board& board, const Args& args) {
  size_t i = 0;
  int input = 0;
  if (!args.empty() && (args[0] == "1" || args[0] == "2")) {
    input = args[0][0] - '0';
    i = 1;
  }
  if (i == args.size()) {
    for (int shown = 1; shown <= sim::kReceiverInputs; ++shown) {
      if (input == 0 || input == shown) Show(board, shown);
    }
    return kOk;
  }
  if (input == 0) input = sim::kReceiverInput;
  sim::ReceiverSettings settings = sim::GetReceiver(board, input);
  bool reconnect = false;
  std::string partner;
  while (i < args.size()) {
    const std::string error = Apply(args, &i, &settings, &reconnect, &partner);
    if (!error.empty()) return UsageError(error + "\n" + kReceiverUsage);
  }
  if (!partner.empty() && sim::SetPartnerRoot(board, partner) != 0) {
    std::fprintf(stderr, "orbsim: %s is no device root\n", partner.c_str());
    return kFailed;
  }
  const int result = reconnect ? sim::SetReceiver(board, input, settings)
                               : sim::ChangeReceiver(board, input, [&settings](sim::ReceiverSettings& s) { s = settings; });
  if (result != 0) {
    std::fprintf(stderr, "orbsim: input %d does not take these settings\n", input);
    return kFailed;
  }
  Show(board, input);
  return kOk;
}

}  // namespace orbsim
