// The worker threads whose functions come later: each runs the idle loop
// (daemon/core/idle_thread.h) with its own run flag and watch-dog counter.
// A thread that gets its real body takes its lines out of this file.
#include <cstdint>

#include "daemon/core/idle_thread.h"
#include "daemon/core/role_standin.h"
#include "daemon/core/threads.h"
#include "src/orblog/orb_log.h"

namespace {

// Until the redundancy thread exists, P_State takes the role of the
// simulated board's stand-in (role_standin.h).
tstIdleThread gState{"P_State", &nP_StateWD, {false}, ApplySimulatedRole};
tstIdleThread gSNMP{"P_SNMP", &nP_SNMP_WD};
tstIdleThread gMail{"P_Mail", &nP_MailWD};
tstIdleThread gSerialLine1{"P_SerialLine1", &nP_SerialChannel1_WD};
tstIdleThread gSerialLine2{"P_SerialLine2", &nP_SerialChannel2_WD};
tstIdleThread gDisplay{"P_Display", &nP_DisplayWD};

// The record of a channel thread: line 1 or 2, null for any other number.
tstIdleThread* Channel(tstIdleThread* line1, tstIdleThread* line2, uint8_t channel) {
  return channel == 1 ? line1 : channel == 2 ? line2 : nullptr;
}
uint8_t ChannelOf(void* arg) { return arg != nullptr ? *static_cast<uint8_t*>(arg) : 0; }

// The idle loop as a thread body.
void* RunIdle(tstIdleThread& thread) {
  RunIdleThread(thread);
  return nullptr;
}

void* P_State(void*) { return RunIdle(gState); }
void* P_SNMP(void*) { return RunIdle(gSNMP); }
void* P_Mail(void*) { return RunIdle(gMail); }
void* P_Display(void*) { return RunIdle(gDisplay); }

void* P_SerialLine(void* arg) {
  tstIdleThread* thread = Channel(&gSerialLine1, &gSerialLine2, ChannelOf(arg));
  return thread != nullptr ? RunIdle(*thread) : nullptr;
}

// Start of a channel thread; a channel without a thread fails like a thread
// that cannot be created.
int StartChannel(tstIdleThread* thread, pthread_t& handle, void* (*body)(void*), uint8_t* channel,
                 const char* szCreateError) {
  if (thread == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, szCreateError);
    return 0;
  }
  return StartIdleThread(*thread, handle, body, channel, szCreateError);
}
int StopChannel(tstIdleThread* thread) { return thread != nullptr ? StopIdleThread(*thread) : 0; }

}  // namespace

int StartStateHandler(pthread_t& thread) {
  return StartIdleThread(gState, thread, P_State, nullptr,
                         "StartStateHandler: Can't create StateHandlerThread");
}
int StopStateHandler() { return StopIdleThread(gState); }

int StartSNMP(pthread_t& thread) {
  return StartIdleThread(gSNMP, thread, P_SNMP, nullptr, "StartSNMP: Can't create SNMPThread");
}
int StopSNMP() { return StopIdleThread(gSNMP); }

int StartMail(pthread_t& thread) {
  return StartIdleThread(gMail, thread, P_Mail, nullptr, "StartMail: Can't create MailThread");
}
int StopMail() { return StopIdleThread(gMail); }

int StartSerialChannelx(pthread_t& thread, uint8_t* channel) {
  const uint8_t line = channel != nullptr ? *channel : 0;
  return StartChannel(Channel(&gSerialLine1, &gSerialLine2, line), thread, P_SerialLine, channel,
                      line == 1 ? "StartSerialChannel1: Can't create SerialChannelThread"
                                : "StartSerialChannel2: Can't create SerialChannelThread");
}
int StopSerialChannelx(uint8_t channel) {
  return StopChannel(Channel(&gSerialLine1, &gSerialLine2, channel));
}

int StartDisplay(pthread_t& thread) {
  return StartIdleThread(gDisplay, thread, P_Display, nullptr,
                         "StartDisplay : Can't create DisplayThread");
}
int StopDisplay() { return StopIdleThread(gDisplay); }
