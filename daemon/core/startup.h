// Start and stop of the sixteen worker threads with the resources they use.
#pragma once

#include <pthread.h>

#include "daemon/core/threads.h"

// Thread handles, by row of the thread table, and whether Startup created
// the thread of a row (main thread only).
extern pthread_t athThreadHandles[THREAD_COUNT];
extern bool abThreadStarted[THREAD_COUNT];

// Opens the configuration, language and season tables and the line devices
// and starts the threads in table order. Returns 0; on any failure it logs,
// calls Shutdown and ends the process with exit status 1.
int Startup();
// Stops and joins the threads in reverse order, then disposes of the
// language table and the configuration ini, stops the NTP daemon, releases
// the devices and unloads the kernel modules. Returns 0. Does not
// touch the watchdog and does not end the process.
int Shutdown();

// The start and stop operation of a row of the thread table (the channel
// threads with their channel number).
int StartThreadOfRow(int row, pthread_t& handle);
int StopThreadOfRow(int row);
