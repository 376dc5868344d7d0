// The request socket of the time-zone server: one IPv6 UDP socket that also
// receives IPv4 (as mapped addresses), with the destination address of each
// request kept so that the answer leaves from the address that was asked.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "daemon/outputs/tz_datagram.h"

// One received request: its bytes, and the message header whose control
// data holds only the packet information of the request's destination
// (IPV6_PKTINFO or IP_PKTINFO), ready for the answer's sendmsg.
struct tstTZRequestMsg {
  uint8_t abyData[TZ_REQUEST_MAX_LEN];
  size_t nLength;
  bool bReceived;  // a datagram (of any length) was received
  msghdr stHeader;
  alignas(cmsghdr) uint8_t abyControl[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(in_pktinfo))];
};

// An IPv6 UDP socket bound to the wildcard address and `port`, non-blocking,
// with address reuse, packet information of both families, IPv6-only off and
// a receive buffer of 1 MiB (as far as the kernel allows); -1 on failure ("InitOpenSocketv6v4: Create Socket" / "Bind Socket").
int InitOpenSocketv6v4(uint16_t port);

// Receives one datagram into *msg with the sender in *from; the requested
// slot (1..15), or -1 when nothing was received or it is no valid request.
// A receive error other than "no data" prints "ReadSeasonRequestv6v4: "
// with perror.
int ReadSeasonRequestv6v4(int socket, sockaddr_in6* from, tstTZRequestMsg* msg);

// Sends an answer of `length` bytes to `to` from the address the request in
// *msg came to; 0, or -1 ("sendmsg(nSocket)" via perror).
int SendSeasonAnswer(int socket, const sockaddr_in6& to, tstTZRequestMsg* msg, const uint8_t* data,
                     size_t length);

// The requester's IPv4 address (network order) for byte 14 of an answer:
// the address of an IPv4 requester (mapped), 0 for an IPv6 one.
uint32_t RequesterIPv4(const sockaddr_in6& from);
