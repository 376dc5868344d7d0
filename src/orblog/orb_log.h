// The log of the daemon: "/var/log/orb.log" and standard output.
#pragma once

constexpr int LOG_TYPE_ERROR = 3;
constexpr int LOG_TYPE_INFO = 6;

// Logs one line with the UTC time of the device clock; the text is cut to 63
// characters.
void PrintLogMsg(int type, const char* message);
// printf-style form of PrintLogMsg.
void PrintLogMsgF(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));
