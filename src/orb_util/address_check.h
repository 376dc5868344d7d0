// Checks of address texts as the operator or another program enters them:
// IPv4 dotted quads, IPv6 addresses with an optional prefix length, the
// address family of a host text, and the prefix length of an IPv6 netmask.
#pragma once

// 1 when the text is four decimal numbers separated by dots, each at most
// 255; the text is then rewritten in its normal form "%u.%u.%u.%u" (leading
// zeros disappear; the normal form is never longer than the text). Else 0,
// the text unchanged.
int CheckIPV4AdrType(char* text);

// 1 for a valid IPv6 address text, else 0 with one of the INFO lines
// "twice ::", "too much values", "too few values", "wrong char",
// "wrong char prefix", "no prefix", "invalid value".
// Eight groups of at most four hexadecimal digits separated by ':'; "::"
// once stands for the missing zero groups. A prefix length 0..128 may follow
// after '/': it is stored into *prefix (when prefix is not null) and the text
// is cut at the '/'. With prefix_required set a text without a prefix fails
// ("no prefix").
int CheckIPV6AdrType(char* text, int prefix_required, int* prefix);

// Address family (AF_INET or AF_INET6) of the first result of the system
// resolver for host; numeric_only set allows numeric addresses only. -1 when
// the host cannot be resolved.
int getaddrfamily(const char* host, int numeric_only);

// Prefix length of an IPv6 netmask text ("ffff:ffff:ffff:ffff::" -> 64): the
// number of 1 bits of its hexadecimal digits, colons ignored. The text is
// used up while counting (left empty); pass a copy.
int CalcPrefix(char* mask);

// True for an IPv6 address text that stands for "no address": empty, or
// beginning with "0:0:0:0:0:0:0:0" or "0::0".
bool IsZeroIPv6Text(const char* text);
