// The sixteen worker threads of the daemon: their start and stop operations,
// watch-dog counters and the table that orders them.
//
// Contract of every thread: its start operation sets the run flag, creates
// the thread and returns 1 (0, with its own log line, when the thread cannot
// be created); its stop operation clears the flag and returns 1 if it was
// set, else 0; the thread's loop ends when it finds its flag cleared, and it
// sets its watch-dog counter to 0 in every iteration. P_Control counts every
// counter up once per check; above 150 the thread is dead.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// Watch-dog counters, one per thread.
extern std::atomic<int> nP_ConfigureWD;
extern std::atomic<int> nP_TimeWD;
extern std::atomic<int> nP_ClockWD;
extern std::atomic<int> nP_StateWD;
extern std::atomic<int> nP_TimeChannel1_WD;
extern std::atomic<int> nP_Karuline1_WD;
extern std::atomic<int> nP_Karuline2_WD;
extern std::atomic<int> nP_DCF_OUTWD;
extern std::atomic<int> nP_SNMP_WD;
extern std::atomic<int> nP_SinecWD;
extern std::atomic<int> nP_MailWD;
extern std::atomic<int> nP_TZServerWD;
extern std::atomic<int> nP_SerialChannel1_WD;
extern std::atomic<int> nP_SerialChannel2_WD;
extern std::atomic<int> nP_SwitchWD;
extern std::atomic<int> nP_DisplayWD;

// Start and stop operations. The channel threads take a pointer to their
// one-byte channel number (1 or 2) as thread argument.
int StartConfigure(pthread_t& thread);
int StopConfigure();
int StartTime(pthread_t& thread);
int StopTime();
int StartClock(pthread_t& thread);
int StopClock();
int StartStateHandler(pthread_t& thread);
int StopStateHandler();
int StartTimeChannelx(pthread_t& thread, uint8_t* channel);
int StopTimeChannelx(uint8_t channel);
int StartKarulinex(pthread_t& thread, uint8_t* channel);
int StopKarulinex(uint8_t channel);
int StartDCF_OUT(pthread_t& thread);
int StopDCF_OUT();
int StartSNMP(pthread_t& thread);
int StopSNMP();
int StartSINEC(pthread_t& thread);
int StopSINEC();
int StartMail(pthread_t& thread);
int StopMail();
int StartTZSrv(pthread_t& thread);
int StopTZSrv();
int StartSerialChannelx(pthread_t& thread, uint8_t* channel);
int StopSerialChannelx(uint8_t channel);
int StartSwitch(pthread_t& thread);
int StopSwitch();
int StartDisplay(pthread_t& thread);
int StopDisplay();

// One row of the thread table, in start order.
struct tstThreadEntry {
  const char* szName;              // "P_Configure", printed by Shutdown
  std::atomic<int>* pnWatchdog;    // the thread's watch-dog counter
  const char* szNotStarted;        // logged when the start fails
  const char* szDead;              // logged by CheckThreadsRunning
};

constexpr int THREAD_COUNT = 16;
// Row indexes of the thread table (start order).
enum eThread {
  THREAD_CONFIGURE, THREAD_TIME, THREAD_CLOCK, THREAD_STATE, THREAD_TIMECHANNEL1,
  THREAD_KARULINE1, THREAD_KARULINE2, THREAD_DCF_OUT, THREAD_SNMP, THREAD_SINEC,
  THREAD_MAIL, THREAD_TZSERVER, THREAD_SERIAL1, THREAD_SERIAL2, THREAD_SWITCH,
  THREAD_DISPLAY
};
extern const tstThreadEntry astThreadTable[THREAD_COUNT];
