// Signal handling of the daemon.
#pragma once

// SIGINT/SIGQUIT/SIGTERM end the supervision (only while it runs), SIGPIPE
// is logged, SIGCHLD changes nothing (no child is reaped here).
void ORBSigHandler(int signal);
// Writes the log lines of the signals that arrived since the last call (the
// handler only notes them). Called by the supervision loop after every step
// and by main when the loop has ended.
void LogSignalEvents();
// Installs ORBSigHandler for SIGPIPE, SIGINT, SIGQUIT, SIGTERM and SIGCHLD.
void InstallSignalHandlers();
