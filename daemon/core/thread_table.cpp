// The watch-dog counters of the sixteen worker threads and the thread table
// that names them, in start order, with the messages of a failed start and of
// a dead thread.
#include "daemon/core/threads.h"

// Each counter starts at 0. Its thread stores 0 in every iteration and CheckThreadsRunning adds 1
// per check, so the value is the number of checks since the thread last ran its loop. The atomics
// are shared between each worker and the control thread.
std::atomic<int> nP_ConfigureWD{0};
std::atomic<int> nP_TimeWD{0};
std::atomic<int> nP_ClockWD{0};
std::atomic<int> nP_StateWD{0};
std::atomic<int> nP_TimeChannel1_WD{0};
std::atomic<int> nP_Karuline1_WD{0};
std::atomic<int> nP_Karuline2_WD{0};
std::atomic<int> nP_DCF_OUTWD{0};
std::atomic<int> nP_SNMP_WD{0};
std::atomic<int> nP_SinecWD{0};
std::atomic<int> nP_MailWD{0};
std::atomic<int> nP_TZServerWD{0};
std::atomic<int> nP_SerialChannel1_WD{0};
std::atomic<int> nP_SerialChannel2_WD{0};
std::atomic<int> nP_SwitchWD{0};
std::atomic<int> nP_DisplayWD{0};

// The rows must stay in the order of eThread and of kThreadOps in thread_ops.cpp, because both are
// indexed by row number, and kCheckOrder picks its rows through eThread. The tests match the
// szDead texts literally. For the two KARU lines these texts spell "P_KARULine" while szName
// spells "P_Karuline", so editing either name changes different output.
const tstThreadEntry astThreadTable[THREAD_COUNT] = {
    {"P_Configure", &nP_ConfigureWD, "Startup: ConfigureThread not started",
     "CheckThreadsRunning: P_Configure dead"},
    {"P_Time", &nP_TimeWD, "Startup: TimeThread not started", "CheckThreadsRunning: P_Time dead"},
    {"P_Clock", &nP_ClockWD, "Startup: ClockThread not started",
     "CheckThreadsRunning: P_Clock dead"},
    {"P_State", &nP_StateWD, "Startup: StateHandlerThread not started",
     "CheckThreadsRunning: P_State dead"},
    {"P_TimeChannel1", &nP_TimeChannel1_WD, "ApplStartup: TimeChannel1Thread not started",
     "CheckThreadsRunning: P_TimeChannel1 dead"},
    {"P_Karuline1", &nP_Karuline1_WD, "Startup: StateKaruline1 not started",
     "CheckThreadsRunning: P_KARULine1 dead"},
    {"P_Karuline2", &nP_Karuline2_WD, "Startup: StateKaruline2 not started",
     "CheckThreadsRunning: P_KARULine2 dead"},
    {"P_DCF_OUT", &nP_DCF_OUTWD, "Startup: DCFoutThread not started",
     "CheckThreadsRunning: P_DCF_OUT dead"},
    {"P_SNMP", &nP_SNMP_WD, "Startup: SNMPThread not started", "CheckThreadsRunning: P_SNMP dead"},
    {"P_SINEC", &nP_SinecWD, "Startup: SINECThread not started",
     "CheckThreadsRunning: P_SINEC dead"},
    {"P_Mail", &nP_MailWD, "Startup: MailThread not started", "CheckThreadsRunning: P_Mail dead"},
    {"P_TZServer", &nP_TZServerWD, "Startup: TZServerThread not started",
     "CheckThreadsRunning: P_TZServer dead"},
    {"P_SerialLine1", &nP_SerialChannel1_WD, "ApplStartup: StartSerialChannelx not started",
     "CheckThreadsRunning: P_SerialLine1 dead"},
    {"P_SerialLine2", &nP_SerialChannel2_WD, "ApplStartup: StartSerialChannelx not started",
     "CheckThreadsRunning: P_SerialLine2 dead"},
    {"P_Switch", &nP_SwitchWD, "Startup : SwitchThread not started",
     "CheckThreadsRunning: P_Switch dead"},
    {"P_Display", &nP_DisplayWD, "Startup : DisplayThread not started",
     "CheckThreadsRunning: P_Display dead"},
};
