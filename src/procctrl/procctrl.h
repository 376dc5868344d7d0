// Finding, stopping and starting other processes of the device by their
// command line, through the device's process list "/proc".
#pragma once

#include <dirent.h>
#include <sys/types.h>

// Longest command line text read from "/proc/<pid>/cmdline".
constexpr int kProcCmdlineMax = 1023;

// One entry of the process list.
struct tstProcStatus {
  pid_t pid;
  // The command line with every character below blank (the zeros between
  // the arguments included) turned into a blank; empty when the process has
  // none (kernel threads) or it was not asked for.
  char szCmdline[kProcCmdlineMax + 1];
};

// Next entry of the opened "/proc" directory whose name starts with a digit;
// with with_cmdline set also its command line text. Returns entry, or
// nullptr at the end of the directory.
tstProcStatus* proc_ps_scan(bool with_cmdline, tstProcStatus* entry, DIR* dir);

// Number of the first process whose command line text starts with the first
// strlen(command) - 1 characters of command; 0 if none.
pid_t GetApplPID(const char* command);

// True if the directory of the process exists in "/proc".
bool CheckPIDrunning(pid_t pid);

// Sends signal to the process that matches command: 0, or 1 when none matches.
int StopAppl(const char* command, int signal);

// Ends a running instance of the command's program (SIGTERM) and starts the
// command detached. 0, or 1 when it cannot be started.
int StartAppl(const char* command);

// Starts the command through the shell in a detached process (new session,
// working directory "/", descriptors on "/dev/null"). 0, or 1 when it
// cannot be created. The process is not a child of the caller (init adopts
// it), so the caller has nothing to reap.
int StartDisconnectedAppl(const char* command);
