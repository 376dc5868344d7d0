// orbsim world: the root's world (UTC, true time, speed, leap seconds),
// shown, placed, sped up and given leap seconds.
#include <time.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/board/fpga_outputs.h"
#include "sim/clock/clock_state.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/world/utc_scale.h"
#include "sim/world/world_binding.h"

namespace orbsim {
namespace {

// Shows and changes the world kept under the board's state path: UTC, true time, placement, speed
// and the scheduled leap seconds. World opens WorldState, then picks set, speed or leap by the
// form of its arguments and shows the result after each; any other form gives the usage text. The
// UTC shown is true time plus placement, mapped through the leap table by UtcOfScale. "set" runs
// PlaceWorld inside EmitFpgaMarksThen, so the FPGA marks up to now come out under the old
// placement first.
constexpr const char kUsageText[] =
    "usage: orbsim world [set YYYY-MM-DDTHH:MM:SS[.fff]Z | speed X | leap YYYY-MM-DDTHH:MM:SSZ +1|-1|0]";

std::string Readable(int64_t ns) {
  // FloorDiv keeps the nanosecond part in 0..999999999 for instants before the epoch; for example,
  // -1 ns gives second -1 plus 999999999 ns.
  int64_t seconds = sim::FloorDiv(ns, sim::kNsPerSec);
  return FormatUtc(seconds, ns - seconds * sim::kNsPerSec);
}

// Speed as thousandths: "10", "0.5", "1000".
bool ParseSpeed(const std::string& text, uint32_t* speed) {
  double value = 0;
  // The 1e7 cap and the positive test come before the multiplication, so llround gets a bounded
  // value and NaN or zero is refused.
  if (!ParseNumber(text, &value) || !(value > 0) || value > 1e7) return false;
  // In thousandths, "0.5" gives 500 and "10" gives 10000; the rounded result must still lie in
  // kMinSpeed..kMaxSpeed.
  long long thousandths = std::llround(value * sim::kSpeedUnit);
  if (thousandths < sim::kMinSpeed || thousandths > sim::kMaxSpeed) return false;
  *speed = static_cast<uint32_t>(thousandths);
  return true;
}

int Show(sim::WorldState& world) {
  sim::WorldParams p = world.Load();
  int64_t true_ns = world.TrueNow();
  // UTC comes from the continuous scale (true time plus placement), read through the world's leap
  // table.
  int64_t utc = sim::UtcOfScale(p.leaps, p.leap_count, true_ns + p.placement_ns);
  std::printf("world UTC:    %s\n", Readable(utc).c_str());
  std::printf("true time:    %s (continuous, no leaps)\n", Readable(true_ns).c_str());
  std::printf("placement:    %.9f s (UTC scale - true time)\n",
              static_cast<double>(p.placement_ns) / 1e9);
  // Printed as whole and thousandths; for example, 1500 shows as 1.500.
  std::printf("speed:        %" PRIu32 ".%03" PRIu32 "\n", p.speed / sim::kSpeedUnit,
              p.speed % sim::kSpeedUnit);
  if (p.leap_count == 0) std::printf("leap seconds: none\n");
  for (uint32_t i = 0; i < p.leap_count; ++i) {
    std::printf("leap second:  %s %s\n", Readable(p.leaps[i].utc_s * sim::kNsPerSec).c_str(),
                p.leaps[i].direction > 0 ? "+1 (23:59:60 inserted before)"
                                         : "-1 (23:59:59 skipped before)");
  }
  return kOk;
}

}  // namespace

bool ParseUtc(const std::string& text, int64_t* utc_ns) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // %n records how many characters the six fields used; it is not counted in the return value, so
  // a full match returns 6.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &used) != 6) {
    return false;
  }
  int64_t fraction = 0;
  size_t at = static_cast<size_t>(used);
  if (at < text.size() && text[at] == '.') {
    // The first fraction digit weighs 100 ms, and each further digit a tenth of the one before, so
    // ".25" gives 250000000 ns; past nine digits the scale is 0 and further digits add nothing.
    int64_t scale = 100000000;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  // The text must end with a single 'Z' right after the seconds or the fraction.
  if (at + 1 != text.size() || text[at] != 'Z') return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  *utc_ns = static_cast<int64_t>(timegm(&fields)) * sim::kNsPerSec + fraction;
  return true;
}

int World(const sim::Board& board, const Args& args) {
  sim::WorldState world(board.StatePath(sim::kWorldFile));
  if (args.empty()) return Show(world);
  int64_t utc_ns = 0;
  if (args[0] == "set" && args.size() == 2 && ParseUtc(args[1], &utc_ns)) {
    // Placing moves the device clock: the FPGA's marks until now follow it as it was.
    sim::EmitFpgaMarksThen(board, sim::TrueNow(), [&] { sim::PlaceWorld(world, utc_ns); });
    return Show(world);
  }
  uint32_t speed = 0;
  if (args[0] == "speed" && args.size() == 2 && ParseSpeed(args[1], &speed)) {
    sim::SetWorldSpeed(world, speed);
    return Show(world);
  }
  long long direction = 0;
  // Direction is -1, 0 or +1; the instant is cut to whole seconds before scheduling.
  if (args[0] == "leap" && args.size() == 3 && ParseUtc(args[1], &utc_ns) &&
      ParseInt(args[2], -1, 1, &direction)) {
    if (!sim::ScheduleWorldLeap(world, sim::FloorDiv(utc_ns, sim::kNsPerSec),
                                static_cast<int>(direction))) {
      std::fprintf(stderr, "orbsim: the world's table of leap seconds is full\n");
      return kFailed;
    }
    return Show(world);
  }
  return UsageError(kUsageText);
}

}  // namespace orbsim
