// The network settings as they may go into the system's files and commands.
//
// The settings arrive through the Shared data area, so any program that
// attaches to it can put any bytes into them. Before they are written, every
// value is checked for what it must be: an address that is an address, a host
// or domain name that is one word of printable characters. A value that is
// not is refused (ERROR line naming it) and replaced by a harmless default,
// so that no value can add a line to a generated file or a word to a shell
// command.
#pragma once

#include "src/orb_util/network_records.h"

// The checked copy of the settings:
// - host name and domain: without control characters and blanks, else "";
// - IPv4 address, mask and gateway: dotted quads in normal form, else
//   "0.0.0.0"; the IPv4 DNS server the same or "" (no server);
// - IPv6 addresses, gateways and DNS server: valid IPv6 texts (a prefix
//   after '/' cut off), else "" (none); prefixes above 128 become 64.
// Texts are terminated within their fields.
tstNWConfig CheckedNWConfig(const tstNWConfig& config);

// True for a text that is one word: printable, no blanks, no control
// characters (the empty text is one too).
bool IsSingleWord(const char* text);
