// orbsim line: the simulated slave clocks behind the two clock lines
// (sim/lines/line_driver.h).
//
//   orbsim line N                          what the line and its clocks show
//                                          (sim/lines/line_view.h)
//   orbsim line N clocks K krl|dcf         K clocks of that kind (0-64)
//   orbsim line N clocks K impulse [STEP] [12h|24h|7d]
//                                          impulse clocks: step 1, 7.5, 12, 30 or 60 s
//                                          (default 60), dial cycle (default 12h)
//   orbsim line N short|open|ok            the line short-circuited, open, mended
//   orbsim line N hands HH:MM:SS [POLARITY] [clock I]
//                                          set the impulse clocks' hands (and the
//                                          polarity of their last impulse, default 0),
//                                          of all clocks or of clock I (1-based)
#include <cstdio>
#include <string>

#include "sim/lines/line_setup.h"
#include "sim/lines/line_view.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

const char kUsageText[] =
    "usage: orbsim line 1|2 [clocks K krl|dcf | clocks K impulse [1|7.5|12|30|60] [12h|24h|7d] |\n"
    "       short | open | ok | hands HH:MM:SS [0|1] [clock I]]";

bool ParseStep(const std::string& text, uint16_t* step_half_s) {
  if (text == "7.5") {
    *step_half_s = 15;
    return true;
  }
  for (int step : {1, 12, 30, 60}) {
    if (text == std::to_string(step)) {
      *step_half_s = static_cast<uint16_t>(2 * step);
      return true;
    }
  }
  return false;
}

bool ParseDial(const std::string& text, uint32_t* dial_s) {
  if (text == "12h") {
    *dial_s = 43200;
  } else if (text == "24h") {
    *dial_s = 86400;
  } else if (text == "7d") {
    *dial_s = 604800;
  } else {
    return false;
  }
  return true;
}

bool ParseClocks(const Args& args, sim::LineClocks* clocks) {
  long long count = 0;
  if (args.size() < 4 || !ParseInt(args[2], 0, sim::kMaxLineClocks, &count)) return false;
  clocks->count = static_cast<uint32_t>(count);
  const std::string& kind = args[3];
  if (kind == "krl" || kind == "dcf") {
    clocks->kind = kind == "krl" ? sim::LineClockKind::kKrl : sim::LineClockKind::kDcf;
    return args.size() == 4;
  }
  if (kind != "impulse" || args.size() > 6) return false;
  clocks->kind = sim::LineClockKind::kImpulse;
  if (args.size() >= 5 && !ParseStep(args[4], &clocks->step_half_s)) return false;
  return args.size() < 6 || ParseDial(args[5], &clocks->dial_s);
}

// "HH:MM:SS" (hours up to 167 for a 7-day dial) as seconds.
bool ParseHands(const std::string& text, long long* seconds) {
  unsigned hours = 0, minutes = 0, secs = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u:%u:%u%c", &hours, &minutes, &secs, &tail) != 3) return false;
  if (hours >= 168 || minutes >= 60 || secs >= 60) return false;
  *seconds = hours * 3600LL + minutes * 60LL + secs;
  return true;
}

int SetHands(const sim::Board& board, int line, const Args& args) {
  long long seconds = 0, polarity = 0, index = 0;
  if (args.size() < 3 || !ParseHands(args[2], &seconds)) return UsageError(kUsageText);
  size_t next = 3;
  if (args.size() > next && args[next] != "clock") {
    if (!ParseInt(args[next], 0, 1, &polarity)) return UsageError(kUsageText);
    ++next;
  }
  if (args.size() == next + 2 && args[next] == "clock") {
    if (!ParseInt(args[next + 1], 1, sim::kMaxLineClocks, &index)) return UsageError(kUsageText);
  } else if (args.size() != next) {
    return UsageError(kUsageText);
  }
  return sim::SetLineHands(board, line, seconds, static_cast<int>(polarity), static_cast<int>(index) - 1) == 0
             ? kOk
             : kFailed;
}

}  // namespace

int Line(const sim::Board& board, const Args& args) {
  long long line = 0;
  if (args.empty() || !ParseInt(args[0], 1, sim::kClockLines, &line)) return UsageError(kUsageText);
  const int number = static_cast<int>(line);
  int result = 0;
  if (args.size() == 1) {
    sim::LineRecord record;
    int64_t now = 0;
    if (!sim::LoadLine(board, number, &record, &now)) {
      std::fprintf(stderr, "orbsim: the board's state cannot be read\n");
      return kFailed;
    }
    std::printf("%s", sim::DescribeLine(number, record, now).c_str());
    return kOk;
  }
  const std::string& what = args[1];
  if (what == "clocks") {
    sim::LineClocks clocks;
    if (!ParseClocks(args, &clocks)) return UsageError(kUsageText);
    result = sim::SetLineClocks(board, number, clocks);
  } else if (what == "short" || what == "open" || what == "ok") {
    if (args.size() != 2) return UsageError(kUsageText);
    result = sim::SetLineWiring(board, number,
                                what == "short" ? sim::LineWiring::kShort
                                : what == "open" ? sim::LineWiring::kOpen
                                                 : sim::LineWiring::kOk);
  } else if (what == "hands") {
    return SetHands(board, number, args);
  } else {
    return UsageError(kUsageText);
  }
  return result == 0 ? kOk : kFailed;
}

}  // namespace orbsim
