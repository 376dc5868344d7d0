// Reachability of the redundancy partner: an ICMP echo request and its reply.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t PING_PACKET_LEN = 64;
constexpr uint16_t PING_SEQUENCE = 12345;

// The Internet checksum (one's complement of the one's complement sum of
// the 16-bit words; an odd last byte counts as the high byte of a word in
// memory order).
uint16_t in_cksum(const uint16_t* addr, int len);

// Sends one echo request of 64 bytes (identifier = process id, sequence
// 12345, send time in the data) to host (name or dotted address) and waits
// up to 1 s of device time for the reply: the round-trip time in µs (at
// least 1), 0 when none came, -1 on errors. A raw ICMP socket needs
// CAP_NET_RAW; where it is refused the unprivileged ICMP datagram socket is
// used instead (the kernel then sets the identifier itself and hands over
// only the replies to it), and where that is refused too the result is -1.
int ping(const char* host);

// 1 when the partner at address (dotted) answers a ping, else 0.
int CheckMaster(const char* address);
