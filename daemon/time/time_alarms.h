// The alarms of the time acquisition.
#pragma once

constexpr int ALARM_SOURCE_SEASON = 8;     // the receiver's season is not valid
constexpr int ALARM_NOT_SYNCHRONISED = 16; // own stratum not below the maximum
constexpr int ALARM_NO_VALID_TIME = 18;    // no valid time from the RTC or the first source
constexpr int ALARM_NTP_NO_PEER = 19;      // NTP daemon without system peer for 300 s
constexpr int ALARM_NTP_FAILED = 21;       // the NTP daemon failed
constexpr int ALARM_NTP_BACKUP = 22;       // NTP used as backup
constexpr int ALARM_SLAVE_OFFSET = 33;     // slave offset too big for over 1800 s
constexpr int ALARM_SOURCE_TIMEOUT = 34;   // source time-out
