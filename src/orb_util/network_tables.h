// Reading single lines of the kernel's route tables and of the resolver
// file (the pure part of GetNetworkData).
#pragma once

#include <cstddef>

// A line of "/proc/net/route": true when it is the default route
// (destination 0) of `interface_name`; its gateway as "%u.%u.%u.%u" text in
// gateway (of `size` bytes).
bool ParseDefaultRoute(const char* line, const char* interface_name, char* gateway, size_t size);

// A line of "/proc/net/ipv6_route": true when it is the "::/0" route of
// `interface_name` (a reject route does not count); its next hop as IPv6
// text in gateway.
bool ParseDefaultIPv6Route(const char* line, const char* interface_name, char* gateway,
                           size_t size);

// A line of "/etc/resolv.conf": "nameserver <address>" copies the address
// into dns, "search <domain>" the (first) domain into domain; both of
// `size` bytes. Other lines change nothing.
void ParseResolvLine(const char* line, char* dns, char* domain, size_t size);
