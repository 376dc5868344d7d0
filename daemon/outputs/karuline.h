// The clock-line thread P_Karuline_x as a state machine: Start reads the
// line's settings and chooses the loop of its kind (KRL, impulse or DCF
// line); every step of a loop is short, the thread resets its watch-dog
// counter after each. A configuration change leads back to Start.
#pragma once

#include <atomic>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/outputs/dcf_coding.h"
#include "daemon/outputs/line_driver.h"
#include "daemon/outputs/line_impulse.h"

enum eLineStep {
  LINE_START,
  // KRL line
  KRL_SWITCH_ON,
  KRL_WAIT,
  KRL_SEND,
  KRL_STATUS,
  // impulse line
  IMP_IDLE,
  IMP_DECIDE,
  IMP_AFTER,
  // DCF line
  DCF_IDLE,
  DCF_PREPARE,
  DCF_ARM,
  DCF_PULSE,
  DCF_END,
  // a failed status read of a KRL line ends the thread
  LINE_ENDED,
};

// Line state published in OFS_LINFOn_STATE.
constexpr uint8_t LINE_STATE_OFF = 0;
constexpr uint8_t LINE_STATE_RUN = 1;
constexpr uint8_t LINE_STATE_WAIT = 2;
constexpr uint8_t LINE_STATE_CATCH_UP = 3;
constexpr uint8_t LINE_STATE_NO_TIME = 4;

// What differs between line 1 and line 2.
struct tstLineIds {
  uint8_t byLine;
  uint32_t lChangeBit;
  uint8_t byEnableGpio;
  int nDriverAlarm;
  int nSeasonAlarm;
  int32_t lOfsState, lOfsCurrent, lOfsTime;
  int32_t lOfsType, lOfsAlarmCurrent, lOfsChanged, lOfsLineTime;
  int32_t lOfsOtherType, lOfsOtherAlarmCurrent;
};
// Line 1, or line 2 for any other number.
const tstLineIds& LineIds(int line);

struct tstKaruline {
  explicit tstKaruline(int line, std::atomic<int>* watchdog = nullptr, bool stalled = false)
      : pIds(&LineIds(line)), pnWatchdog(watchdog), bStalled(stalled) {}

  const tstLineIds* pIds;
  std::atomic<int>* pnWatchdog;  // reset between the portions of long sleeps
  bool bStalled;
  eLineStep eStep = LINE_START;
  tstLineConfig stConfig{};
  uint8_t byParameter = 0;    // parameter of the last control message
  float fCurrent = 0;         // measured line current, mA
  tstLineStatus stStatus;     // status the next telegram is timed by
  int nNotedBit = -1;         // bit number read after the last telegram
  uint8_t byClockConfig = 0;  // clock-configuration telegrams pending
  uint8_t byWorldTime = 0;    // world-time telegrams pending
  // impulse line
  int32_t lLineTime = 0;
  uint8_t byPolarity = 0;
  tstImpulseDial stDial;
  int nDue = 0;
  // DCF line
  tstDCFMinute stMinute;
};

// One step of the line's thread.
void KarulineStep(tstKaruline& line);

// Parts of the machine, one file each.
void LineStart(tstKaruline& line);
void KRLStep(tstKaruline& line);
void ImpulseStep(tstKaruline& line);
void DCFLineStep(tstKaruline& line);

// Shared helpers of the loops (karuline_common.cpp).
void PublishLineState(const tstKaruline& line, uint8_t state);
void PublishLineTime(const tstKaruline& line, int64_t seconds);
void PublishLineCurrent(const tstKaruline& line, float current);
// Sends a control message; a parameter given is kept as the last one.
void LineControl(tstKaruline& line, uint8_t command);
void LineControl(tstKaruline& line, uint8_t command, uint8_t parameter);
// The parameter of impulse and DCF starts: "Line_AlarmCurrent" / 10.
uint8_t ImpulseParameter(const tstKaruline& line);
// Sleeps in portions of at most 2 s, resetting the watch-dog counter
// between them.
void LineSleepUs(const tstKaruline& line, int64_t us);
// After 999999 us the enable GPIO goes low for 40 ms (resets the output).
void ResetLineOutput(const tstKaruline& line);
// Waits until a second has begun (the first 70 ms of a second).
void WaitSecondBegun();
// Leaves for Start when the change bit is set, clearing both alarms; true
// when it did.
bool LineChanged(tstKaruline& line);
// Offset of the line's time-zone entry at `utc`; raises the time-zone alarm
// and returns -1 without one, else clears it and returns the season status.
int LineOffset(const tstKaruline& line, int64_t utc, int32_t& offset);
// The device time.
int64_t NowSeconds();
int64_t NowMicros();
