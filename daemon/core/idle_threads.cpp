// The worker threads whose functions come later: each runs the idle loop
// (daemon/core/idle_thread.h) with its own run flag and watch-dog counter.
// A thread that gets its real body takes its lines out of this file.
#include <cstdint>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gSNMP{"P_SNMP", &nP_SNMP_WD};
tstIdleThread gMail{"P_Mail", &nP_MailWD};
tstIdleThread gDisplay{"P_Display", &nP_DisplayWD};

// The idle loop as a thread body.
void* RunIdle(tstIdleThread& thread) {
  RunIdleThread(thread);
  return nullptr;
}

void* P_SNMP(void*) { return RunIdle(gSNMP); }
void* P_Mail(void*) { return RunIdle(gMail); }
void* P_Display(void*) { return RunIdle(gDisplay); }

}  // namespace

int StartSNMP(pthread_t& thread) {
  return StartIdleThread(gSNMP, thread, P_SNMP, nullptr, "StartSNMP: Can't create SNMPThread");
}
int StopSNMP() { return StopIdleThread(gSNMP); }

int StartMail(pthread_t& thread) {
  return StartIdleThread(gMail, thread, P_Mail, nullptr, "StartMail: Can't create MailThread");
}
int StopMail() { return StopIdleThread(gMail); }

int StartDisplay(pthread_t& thread) {
  return StartIdleThread(gDisplay, thread, P_Display, nullptr,
                         "StartDisplay : Can't create DisplayThread");
}
int StopDisplay() { return StopIdleThread(gDisplay); }
