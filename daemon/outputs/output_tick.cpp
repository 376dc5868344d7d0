#include "daemon/outputs/output_tick.h"

#include "platform/clock.h"

namespace {

int64_t FloorMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r < 0 ? r + b : r;
}

}  // namespace

int SecondOfMinute(int64_t t) { return static_cast<int>(FloorMod(t, 60)); }
int SecondOfHour(int64_t t) { return static_cast<int>(FloorMod(t, 3600)); }
int MinuteOfHour(int64_t t) { return SecondOfHour(t) / 60; }

eTickAction TickAction(const tstSecondTick& tick, const timespec& now) {
  const int64_t second = static_cast<int64_t>(now.tv_sec);
  const int64_t ns = static_cast<int64_t>(now.tv_nsec);
  if (ns < TICK_WINDOW_NS && !(tick.bHandled && tick.lSecond == second)) return eTickAction::kDue;
  // A step back (an inserted leap second, a time set back) is met at once,
  // wherever in the second it lands: the pulse for the coming mark is
  // written in this second, and a step that lands after the window would
  // otherwise leave that mark without one. It shows as a second before the
  // one last handled, or as a time before the last poll (a step made after
  // a mark but before its tick lands in the second handled last).
  const int64_t now_ns = second * 1000000000 + ns;
  if (tick.bHandled && (second < tick.lSecond || now_ns < tick.llSeenNs)) return eTickAction::kDue;
  return ns >= TICK_LATE_NS ? eTickAction::kSleepShort : eTickAction::kSleepUntil;
}

bool PollSecondTick(tstSecondTick& tick, int64_t* second) {
  plat::Clock& clock = plat::DeviceClock();
  timespec now{};
  clock.Now(&now);
  const eTickAction action = TickAction(tick, now);
  tick.llSeenNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
  switch (action) {
    case eTickAction::kDue:
      tick.bHandled = true;
      tick.lSecond = static_cast<int64_t>(now.tv_sec);
      *second = tick.lSecond;
      return true;
    case eTickAction::kSleepShort:
      clock.SleepFor(TICK_SHORT_SLEEP_NS);
      return false;
    case eTickAction::kSleepUntil:
      clock.SleepUntilInSecond(TICK_WAKE_NS);
      return false;
  }
  return false;
}
