// Signal handling of the daemon.
#pragma once

// SIGINT/SIGQUIT/SIGTERM end the supervision (only while it runs), SIGPIPE
// is logged, SIGCHLD reaps one child.
void ORBSigHandler(int signal);
// Installs ORBSigHandler for SIGPIPE, SIGINT, SIGQUIT, SIGTERM and SIGCHLD.
void InstallSignalHandlers();
