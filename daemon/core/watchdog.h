// The board's hardware watchdog "/dev/watchdog". The daemon never writes the
// magic close character: once started the watchdog stays armed, and StopWD
// only sets a long timeout.
#pragma once

constexpr const char* WATCHDOG_DEVICE = "/dev/watchdog";

// With fd 0 opens the watchdog write-only first (failure: -1 and an ERROR
// log line); then sets its timeout to `seconds`. Returns the descriptor, also
// when setting the timeout failed.
int StartWD(int fd, int seconds);
// Feeds the watchdog (one zero byte).
void ClearWD(int fd);
// Sets the timeout to 255 s and closes the descriptor.
void StopWD(int fd);
