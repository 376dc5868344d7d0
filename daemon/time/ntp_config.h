// The generated part of the NTP daemon's configuration "/etc/ntp.conf":
// upstream servers, the device's own reference clock, broadcast and
// slave-clock entries, keys and access restrictions. What an operator wrote
// above the marker line stays; everything from the marker on is rewritten
// before each start of the NTP daemon.
#pragma once

#include <cstddef>
#include <string>

#include "daemon/config/config_records.h"

constexpr const char* NTP_CONF_FILE = "/etc/ntp.conf";
constexpr const char* NTP_TMP_CONF_FILE = "/ram/tmp.conf";
constexpr const char* NTP_KEYS_DIR = "/etc/ntp";
constexpr const char* NTP_KEYS_FILE = "/etc/ntp/ntp.keys";
// The reference-clock driver that reads the device's own time.
constexpr const char* NTP_OWN_CLOCK = "127.127.250.0";
// The undisciplined local clock, the last resort without the own clock.
constexpr const char* NTP_LOCAL_CLOCK = "127.127.1.0";
constexpr const char* NTP_CONF_MARKER = "#  *    ORB generated config file      *\n";

// Length of a line buffer for PrepServerEntry and PrepBcastEntry.
constexpr size_t NTP_CONF_LINE_LEN = 256;

// Writes the generated part of "/etc/ntp.conf". ownClock 1: the device's own
// time is served as preferred reference; 0: NTP itself is the time source
// (with the local clock as last resort). 0, or -1 when the file can neither
// be opened nor created.
int SetNTPConfig(int ownClock);
// The same from settings given by the caller.
int SetNTPConfigFrom(const tstNTPConfig& config, int ownClock);

// Cuts the generated part (from the marker line on) off the file, through
// the copy "/ram/tmp.conf". A file without the marker, or one that cannot be
// copied, read or rewritten, is left as it is.
void RemoveOldConfiguration(const char* path);

// The line of server entry n (1..4) into line (of `size` bytes): "server" or
// "peer" with its poll, key and prefer fields, or a comment when the address
// is empty, the mode unknown, or the address refused (a control character
// in it, logged naming the setting).
void PrepServerEntry(const tstServerEntry& entry, char* line, size_t size, int n);
// The line of broadcast entry n (1, 2; 3 the slave-clock entry), its "ttl"
// index n - 1; a comment when the address is empty or refused.
void PrepBcastEntry(const tstBcastEntry& entry, char* line, size_t size, int n);

// True when a text from the configuration may go into the file: it holds no
// line break nor other control character. Otherwise false with the log line
// "SetNTPConfig: <setting> refused (control character)".
bool NTPConfigTextUsable(const char* text, const char* setting);

// The restrict lines of one interface (AccessControl 1): the IPv4 network of
// address and mask, and the IPv6 network of the first (else second) address
// in "address/prefix" form with a prefix of at most 127. Unreadable IPv4
// texts count as 0.0.0.0.
std::string NTPRestrictLinesIPv4(const char* address, const char* mask);
std::string NTPRestrictLineIPv6(const char* first, const char* second);

// Does nothing; 0.
int StatFiles();
