/*
 * Builds the text orbsim line prints for one line record, only reading it. A common head gives
 * kind, driver, wiring, current and error flag; a part per clock kind follows. KRL clocks show
 * their time and channels as worked out for the given instant, plus telegram counts; impulse
 * clocks are grouped by hand position; DCF clocks show their time and the minutes decoded from
 * their pulse ring.
 */
#include "sim/lines/line_view.h"

#include <cstdio>
#include <map>
#include <vector>

#include "sim/clock/clock_state.h"
#include "sim/lines/dcf_line_clocks.h"
#include "sim/lines/krl_clocks.h"
#include "sim/lines/line_current.h"

namespace sim {
namespace {

constexpr int64_t kDayS = 86400;
constexpr int64_t kWeekS = 7 * kDayS;

// Up to three integers go into a 96-byte buffer; snprintf truncates anything longer, and unused
// arguments are ignored by the format.
std::string Printf(const char* format, long long a, long long b = 0, long long c = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string Plural(uint32_t count) { return count == 1 ? " clock" : " clocks"; }

const char* KindName(LineClockKind kind) {
  switch (kind) {
    case LineClockKind::kKrl:
      return "krl";
    case LineClockKind::kImpulse:
      return "impulse";
    case LineClockKind::kDcf:
      return "dcf";
    default:
      return "none";
  }
}

std::string StepText(uint16_t step_half_s) {
  // An odd count of half seconds prints a half: 15 gives "7.5", 120 gives "60".
  if (step_half_s % 2 != 0) return Printf("%lld.5", step_half_s / 2);
  return Printf("%lld", step_half_s / 2);
}

std::string DialText(uint32_t dial_s) {
  // Only a week-long dial is named in days; any other prints whole hours, so 43200 gives "12 h".
  if (dial_s == kWeekS) return "7 d";
  return Printf("%lld h", dial_s / 3600);
}

std::string HandsText(int32_t half_s, uint32_t dial_s) {
  // Halving drops a half second, so 29 shows as 00:00:14; on a week dial 225300 s gives "day 2
  // 14:35:00".
  const int64_t seconds = half_s / 2;
  std::string text = FormatTimeOfDay(seconds * kNsPerSec);
  if (dial_s == kWeekS) text = Printf("day %lld ", seconds / kDayS) + text;
  return text;
}

void AddShows(std::string& out, const std::string& shown, uint32_t count) {
  out += "shows: " + shown + " (" + std::to_string(count) + Plural(count) + ")\n";
}

void DescribeKrl(std::string& out, const LineRecord& line, int64_t now) {
  int64_t shown = 0;
  AddShows(out, KrlShownNs(line, now, &shown) ? FormatTimeOfDay(shown) : "--:--:--", line.clock_count);
  uint8_t channels[kChannelBytes];
  KrlChannelsOn(line, now, channels);
  std::string on;
  // Channel c is bit (c-1)%8 of byte (c-1)/8, so channel 17 is bit 0 of byte 2.
  for (int c = 1; c <= 8 * kChannelBytes; ++c) {
    if (channels[(c - 1) / 8] & (1u << ((c - 1) % 8))) on += " " + std::to_string(c);
  }
  out += "channels on:" + (on.empty() ? std::string(" none") : on) + "\n";
  uint32_t good = 0;
  std::string kinds;
  // Good telegrams are the sum of the per-kind counts, which also fill the kinds row.
  for (int k = 0; k < kKrlKinds; ++k) {
    good += line.kind_counts[k];
    kinds += std::string(k == 0 ? "" : " ") + KrlKindName(static_cast<KrlKind>(k)) + " " +
             std::to_string(line.kind_counts[k]);
  }
  out += Printf("telegrams: %lld good, %lld bad, last ", good, line.bad_telegrams) +
         (good == 0 ? "none" : KrlKindName(static_cast<KrlKind>(line.last_kind))) + "\n";
  out += "kinds: " + kinds + "\n";
  // The config and world rows appear only once a telegram of that kind has been counted.
  if (line.kind_counts[static_cast<int>(KrlKind::kConfig)] != 0) {
    out += Printf("config: %lld %lld\n", line.config[0], line.config[1]);
  }
  if (line.kind_counts[static_cast<int>(KrlKind::kWorldTime)] != 0) {
    for (int g = 0; g < 4; ++g) {
      out += Printf("world %lld:", g);
      for (int8_t zone : line.zones[g]) out += " " + std::to_string(zone);
      out += "\n";
    }
  }
}

void DescribeImpulse(std::string& out, const LineRecord& line) {
  // The map orders rows by hand position, counting the clocks at each.
  std::map<int32_t, uint32_t> shows;  // hands -> clocks
  // A count above the hands array is capped so the loop stays inside it.
  const uint32_t count = line.clock_count < kMaxLineClocks ? line.clock_count : kMaxLineClocks;
  for (uint32_t i = 0; i < count; ++i) ++shows[line.hands[i].half_s];
  for (const auto& entry : shows) AddShows(out, HandsText(entry.first, line.dial_s), entry.second);
  out += Printf("impulses: %lld moved, %lld lost, %lld too short\n", line.impulses, line.lost, line.too_short);
}

void DescribeDcf(std::string& out, const LineRecord& line, int64_t now) {
  int64_t shown = 0;
  AddShows(out, DcfShownNs(line, now, &shown) ? FormatTimeOfDay(shown) : "--:--:--", line.clock_count);
  const std::vector<LineDcfMinute> minutes = DecodeLineMinutes(line);
  // The cast matches the %lld format for the vector's size.
  out += Printf("minutes: %lld read", static_cast<long long>(minutes.size()));
  if (!minutes.empty()) out += ", last " + FormatDcfMinute(minutes.back().minute);
  out += "\n";
}

}  // namespace

std::string FormatTimeOfDay(int64_t local_ns) {
  // FloorDiv keeps negative instants in the previous day: -1 ns gives second -1, day second 86399,
  // "23:59:59".
  const int64_t seconds = FloorDiv(local_ns, kNsPerSec);
  const int64_t day_s = seconds - FloorDiv(seconds, kDayS) * kDayS;
  return Printf("%02lld:%02lld:%02lld", day_s / 3600, day_s / 60 % 60, day_s % 60);
}

std::string DescribeLine(int number, const LineRecord& line, int64_t now) {
  const auto kind = static_cast<LineClockKind>(line.kind);
  std::string out = "line " + std::to_string(number) + "\n";
  out += std::string("kind: ") + KindName(kind) + ", " + std::to_string(line.clock_count) + Plural(line.clock_count);
  if (kind == LineClockKind::kImpulse) out += ", step " + StepText(line.step_half_s) + " s, dial " + DialText(line.dial_s);
  out += "\n";
  const auto drive = static_cast<LineDrive>(line.drive);
  out += std::string("driver: ") + (drive == LineDrive::kKrl ? "krl on" : drive == LineDrive::kPulse ? "pulse on" : "off") +
         "\n";
  const auto wiring = static_cast<LineWiring>(line.wiring);
  out += std::string("wiring: ") + (wiring == LineWiring::kShort ? "short" : wiring == LineWiring::kOpen ? "open" : "ok") +
         "\n";
  // Adding 0.5 before truncation rounds the current to the nearest mA, so 11.6 prints as 12.
  out += Printf("current: %lld mA\n", static_cast<long long>(LineCurrentMa(line) + 0.5));
  out += std::string("error: ") + (LineFault(line) ? "yes" : "no") + "\n";
  switch (kind) {
    case LineClockKind::kKrl:
      DescribeKrl(out, line, now);
      break;
    case LineClockKind::kImpulse:
      DescribeImpulse(out, line);
      break;
    case LineClockKind::kDcf:
      DescribeDcf(out, line, now);
      break;
    // A line without clocks prints only the common head.
    default:
      break;
  }
  return out;
}

}  // namespace sim
