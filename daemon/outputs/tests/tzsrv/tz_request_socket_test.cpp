// Request mode on the loopback interface: IPv4 and IPv6 requests through the
// one IPv6 socket, answered from the address that was asked, malformed
// requests left without answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/outputs/tz_server_env.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"

namespace {

// Season number that SetUp writes and points slot 3 at; answers for slot 3 are decoded and checked
// against its fields.
constexpr unsigned kSeason = 7;

class TZRequestSocket : public sim::SimRootTest {
 protected:
  // Builds one yearly season (standard offset -210, end week -1 at 180) and stores it as season
  // kSeason. It sets request mode with every entry 255 except slot 3, and answer version 0x0102.
  // It then opens the request socket on port 0, so the kernel picks a free port, and reads that
  // port back into port_.
  void SetUp() override {
    sim::SimRootTest::SetUp();
    tstSeasonTableEntry entry{};
    entry.stEntry.byType = SEASON_TYPE_YEARLY;
    SetSeasonDates(entry.stEntry, tstSeasonDate{3, -1, 0, 120}, tstSeasonDate{10, -1, 0, 180});
    entry.stEntry.lShift = 60;
    entry.stEntry.lStdOffset = -210;
    std::strcpy(entry.szName, "Test season");
    uint8_t record[SEASON_RECORD_SIZE];
    EncodeSeasonRecord(entry, record);
    FillSeasonEntry(record, kSeason);
    state_.stConfig.byMode = TZ_MODE_REQUEST;
    std::memset(state_.stConfig.abyEntry, 255, sizeof state_.stConfig.abyEntry);
    state_.stConfig.abyEntry[2] = kSeason;  // slot 3
    state_.wAnswerVersion = 0x0102;
    ASSERT_EQ(env_.OpenRequestSocket(0), 0);
    sockaddr_in6 bound{};
    socklen_t size = sizeof bound;
    // The bound address is read as sockaddr_in6, so the port is taken from the IPv6 layout.
    ASSERT_EQ(getsockname(env_.RequestSocket(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
    port_ = ntohs(bound.sin6_port);
  }
  void TearDown() override {
    // Client sockets are closed before the server socket.
    for (int fd : clients_) close(fd);
    env_.CloseRequestSocket();
    sim::SimRootTest::TearDown();
  }

  // An unbound UDP socket; the kernel gives it an address and port at its first sendto. It is kept
  // in clients_ for TearDown.
  int Client(int family) {
    const int fd = socket(family, SOCK_DGRAM, 0);
    EXPECT_GE(fd, 0);
    clients_.push_back(fd);
    return fd;
  }
  void SendTo(int fd, const std::string& address, const std::vector<uint8_t>& bytes) {
    sockaddr_storage to{};
    socklen_t size;
    if (address.find(':') == std::string::npos) {
      auto* in = reinterpret_cast<sockaddr_in*>(&to);
      in->sin_family = AF_INET;
      in->sin_port = htons(port_);
      ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &in->sin_addr), 1);
      size = sizeof *in;
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(port_);
      ASSERT_EQ(inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr), 1);
      size = sizeof *in6;
    }
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), size),
              static_cast<ssize_t>(bytes.size()));
  }
  // Lets the server answer everything queued (waits for the first request to arrive).
  void Serve() {
    pollfd p{env_.RequestSocket(), POLLIN, 0};
    // Up to 5 s for at least one queued datagram, so AnswerTZRequests never runs on an empty
    // socket.
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "no request arrived";
    AnswerTZRequests(state_, env_);
  }
  // The next datagram the client has, its length and sender text.
  std::vector<uint8_t> Receive(int fd, std::string* from, bool wait = true) {
    pollfd p{fd, POLLIN, 0};
    // With wait false the timeout is 0: this only checks whether a datagram is already queued.
    // Nothing queued, a receive error and a zero-length datagram all give an empty vector.
    if (poll(&p, 1, wait ? 5000 : 0) != 1) return {};
    std::vector<uint8_t> data(2048);
    sockaddr_storage sender{};
    socklen_t size = sizeof sender;
    const ssize_t n = recvfrom(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sender), &size);
    if (n < 0) return {};
    data.resize(static_cast<size_t>(n));
    // The sender becomes "address:port" with no brackets for IPv6, for example "::1:" followed by
    // the port.
    char text[INET6_ADDRSTRLEN] = "";
    if (sender.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&sender);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      *from = std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
    } else {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sender);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      *from = std::string(text) + ":" + std::to_string(ntohs(in6->sin6_port));
    }
    return data;
  }
  static std::vector<uint8_t> Request(uint16_t slot) {
    std::vector<uint8_t> r(TZ_REQUEST_MIN_LEN);
    BuildTZRequest(slot, r.data());
    return r;
  }

  CTZServerDeviceEnv env_;
  tstTZServerState state_;
  uint16_t port_ = 0;
  std::vector<int> clients_;
};

TEST_F(TZRequestSocket, IPv4RequestIsAnsweredFromTheAddressAsked) {
  // 127.0.0.2 is local as well; the answer must not come from 127.0.0.1.
  const int fd = Client(AF_INET);
  for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(address);
    SendTo(fd, address, Request(3));
    Serve();
    std::string from;
    const auto answer = Receive(fd, &from);
    ASSERT_EQ(answer.size(), TZ_DATAGRAM_LEN);
    EXPECT_EQ(from, std::string(address) + ":" + std::to_string(port_));
    tstTZEntryView view{};
    ASSERT_TRUE(DecodeTZEntryDatagram(answer.data(), answer.size(), &view));
    EXPECT_EQ(view.bySlot, 3);
    EXPECT_EQ(view.wVersion, 0x0102);
    EXPECT_EQ(view.byType, SEASON_TYPE_YEARLY);
    EXPECT_EQ(view.nStdOffset, -210);
    EXPECT_EQ(view.cEndWeek, -1);
    EXPECT_EQ(view.wEndTime, 180);
    // Bytes 14-17: the requester's IPv4 address.
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 14, answer.begin() + 18), (std::vector<uint8_t>{127, 0, 0, 1}));
  }
}

TEST_F(TZRequestSocket, IPv6RequestIsAnsweredFromTheAddressAsked) {
  const int fd = Client(AF_INET6);
  SendTo(fd, "::1", Request(3));
  Serve();
  std::string from;
  const auto answer = Receive(fd, &from);
  ASSERT_EQ(answer.size(), TZ_DATAGRAM_LEN);
  EXPECT_EQ(from, "::1:" + std::to_string(port_));
  // Byte 33 holds the slot; the requester bytes stay zero because the request came over IPv6.
  EXPECT_EQ(answer[33], 3);
  EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 14, answer.begin() + 18), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Room for a burst of requests: 1 MiB as far as the kernel allows (it
// reports twice what it grants).
TEST_F(TZRequestSocket, ReceiveBufferHoldsABurst) {
  long rmem_max = 0;
  FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fscanf(f, "%ld", &rmem_max), 1);
  std::fclose(f);
  int size = 0;
  socklen_t length = sizeof size;
  ASSERT_EQ(getsockopt(env_.RequestSocket(), SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
  // For example, rmem_max 212992 expects 425984, and rmem_max 4 MiB expects 2097152.
  EXPECT_EQ(size, 2 * std::min(rmem_max, 1L << 20));
}

TEST_F(TZRequestSocket, MalformedRequestsAndUnusedSlotsGetNoAnswer) {
  const int v4 = Client(AF_INET);
  const int v6 = Client(AF_INET6);
  std::vector<uint8_t> entry = Request(3);
  // Byte 11 set to 3 makes an entry datagram instead of a request.
  entry[11] = 3;
  std::vector<uint8_t> magic = Request(3);
  magic[0] = 'X';
  std::vector<uint8_t> short_one = Request(3);
  short_one.resize(25);
  const std::vector<std::vector<uint8_t>> bad = {
      entry, magic, short_one, {}, Request(0),
      Request(16), Request(255), Request(1) /* slot 1 unused */, std::vector<uint8_t>(1500, 0xFF)};
  for (const auto& b : bad) {
    SendTo(v4, "127.0.0.1", b);
    SendTo(v6, "::1", b);
  }
  // A long but valid request is answered; so is one after all the bad ones.
  std::vector<uint8_t> longer = Request(3);
  // Padding to 1400 bytes shows that extra bytes after a valid request are accepted.
  longer.resize(1400, 0x5A);
  SendTo(v4, "127.0.0.1", longer);
  Serve();
  std::string from;
  const auto answer = Receive(v4, &from);
  ASSERT_EQ(answer.size(), TZ_DATAGRAM_LEN);
  EXPECT_EQ(answer[33], 3);
  // Nothing more may be queued: the valid request got exactly one answer and the bad ones none.
  EXPECT_TRUE(Receive(v4, &from, false).empty());
  EXPECT_TRUE(Receive(v6, &from, false).empty());
}

}  // namespace
