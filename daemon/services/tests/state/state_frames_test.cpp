// The serial and LAN frames of the status telegram: CRC, framing over a real
// pseudo-terminal and a real UDP socket pair, and what a bad frame does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/services/state_frames.h"
#include "daemon/services/state_tele.h"
#include "sim/testing/sim_root.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Payload() {
  tstStatusFields f;
  f.lORBState = 0x10301;
  f.byStratum = 2;
  f.lMasterSince = 1234567;
  f.abyMac[5] = 9;
  f.bySource = 1;
  Bytes p(STATUS_TELE_LEN);
  BuildStatusTele(p.data(), f);
  return p;
}

Bytes SerialFrame(const Bytes& payload) {
  Bytes frame(payload.size() + SERIAL_FRAME_EXTRA);
  EXPECT_EQ(BuildSerialFrame(payload.data(), frame.data()), frame.size());
  return frame;
}

// Worked by hand: the register starts at 0, shifts in 0x01 and 0x02 (table
// entry 0 is 0), then 0x03 with table entry 1 = 0x1021: 0x0203 ^ 0x1021.
TEST(TeleCrc, HandComputed) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03};
  EXPECT_EQ(TeleCrc(bytes, 3), 0x1222);
  EXPECT_EQ(TeleCrc(bytes, 0), 0);
}

TEST(TeleFrames, SerialAndLanLayout) {
  const Bytes payload = Payload();
  const Bytes serial = SerialFrame(payload);
  const uint16_t crc = TeleCrc(payload.data(), payload.size());
  EXPECT_EQ(serial[0], 0xFE);
  EXPECT_EQ(serial[1], 0x01);
  EXPECT_EQ(0, std::memcmp(serial.data() + 2, payload.data(), payload.size()));
  EXPECT_EQ(serial[48], crc >> 8);
  EXPECT_EQ(serial[49], crc & 0xFF);
  EXPECT_EQ(serial[50], 0xFE);
  EXPECT_EQ(serial[51], 0x02);
  Bytes lan(payload.size() + LAN_FRAME_EXTRA);
  ASSERT_EQ(BuildLANFrame(payload.data(), lan.data()), 60u);
  EXPECT_EQ(std::string(lan.begin(), lan.begin() + 4), "KARU");
  EXPECT_EQ(lan[4], 0);
  EXPECT_EQ(lan[5], 3);
  EXPECT_EQ(lan[6], 0);
  EXPECT_EQ(lan[7], 0);
  EXPECT_EQ(Bytes(lan.begin() + 8, lan.end()), serial);
}

// A pseudo-terminal in raw mode: what is written on one end is read on the
// other, as on a null-modem cable. The reads go through the platform layer
// of a simulated device.
class PtyPair : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &tio), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
    sim::SimRootTest::TearDown();
  }
  void Put(const Bytes& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    tcdrain(master_);
  }
  // Reads until the result is not "incomplete" or the pty has had time to
  // pass everything on (a few reads; the bytes are there at once).
  int ReadFrame(uint8_t* buffer) {
    int result = 0;
    for (int i = 0; i < 50 && result == 0; ++i) {
      result = ReadSerialTele(slave_, buffer);
      if (result == 0) usleep(2000);
    }
    return result;
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyPair, FrameCrossesTheLine) {
  const Bytes payload = Payload();
  ASSERT_EQ(SendSerialTele(master_, payload.data()), 52);
  uint8_t buffer[TELE_BUFFER_LEN] = {};
  ASSERT_EQ(ReadFrame(buffer), 46);
  EXPECT_EQ(Bytes(buffer, buffer + 46), payload);
}

TEST_F(PtyPair, FrameCollectedInPieces) {
  const Bytes frame = SerialFrame(Payload());
  uint8_t buffer[TELE_BUFFER_LEN] = {};
  EXPECT_EQ(ReadSerialTele(slave_, buffer), 0);  // nothing yet
  const size_t cuts[] = {0, 1, 3, 4, 30, 51, frame.size()};
  for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
    Put(Bytes(frame.begin() + cuts[i], frame.begin() + cuts[i + 1]));
    usleep(5000);
    const int result = ReadSerialTele(slave_, buffer);
    if (cuts[i + 1] < frame.size()) {
      EXPECT_EQ(result, 0) << "after " << cuts[i + 1] << " bytes";
      EXPECT_EQ(buffer[0], cuts[i + 1]);
    } else {
      EXPECT_EQ(result, 46);
    }
  }
}

// Each case is a good frame with one change; all are refused, and the
// collection never writes past the buffer (the guard bytes after it stay).
TEST_F(PtyPair, BadFramesRefused) {
  struct Case {
    const char* name;
    Bytes (*make)(Bytes);
  } const cases[] = {
      {"no 0xFE first", [](Bytes f) { f[0] = 0x55; return f; }},
      {"CRC wrong", [](Bytes f) { f[49] ^= 0x01; return f; }},
      {"payload bit flipped", [](Bytes f) { f[20] ^= 0x80; return f; }},
      {"bytes beyond the frame", [](Bytes f) { f.push_back(0xFE); return f; }},
      {"length 0", [](Bytes f) { f[3] = 0; return f; }},
      {"length past the buffer", [](Bytes f) { f[3] = 0xFF; return Bytes(300, 0xFE); }},
      {"announced 200, garbage", [](Bytes f) { f[3] = 200; f.resize(400, 0xAB); return f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buffer[TELE_BUFFER_LEN + 16];
    std::memset(buffer, 0xC3, sizeof buffer);
    buffer[0] = 0;
    Put(c.make(SerialFrame(Payload())));
    EXPECT_EQ(ReadFrame(buffer), -1);
    for (size_t i = TELE_BUFFER_LEN; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xC3) << i;
    tcflush(slave_, TCIFLUSH);
    uint8_t drain[512];
    while (read(slave_, drain, sizeof drain) > 0) {
    }
  }
}

// Two non-blocking UDP sockets on the loopback.
class UdpPair : public ::testing::Test {
 protected:
  void SetUp() override {
    rx_ = InitOpenSocket(0);
    ASSERT_GE(rx_, 0);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ASSERT_EQ(getsockname(rx_, reinterpret_cast<sockaddr*>(&bound), &len), 0);
    port_ = ntohs(bound.sin_port);
    tx_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(tx_, 0);
    loopback_ = htonl(INADDR_LOOPBACK);
  }
  void TearDown() override {
    close(rx_);
    close(tx_);
  }
  void SendRaw(const Bytes& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = loopback_;
    ASSERT_EQ(sendto(tx_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }
  // The datagram is on the loopback at once; a few tries cover scheduling.
  int Read(uint8_t* buffer, size_t* length) {
    int result = -1;
    for (int i = 0; i < 50; ++i) {
      errno = 0;
      result = ReadLANTele(rx_, buffer, length);
      if (result == 0 || errno != EAGAIN) break;
      usleep(2000);
    }
    return result;
  }
  int rx_ = -1;
  int tx_ = -1;
  uint16_t port_ = 0;
  uint32_t loopback_ = 0;
};

TEST_F(UdpPair, TelegramCrossesTheLan) {
  const Bytes payload = Payload();
  ASSERT_EQ(SendLANTele(tx_, payload.data(), loopback_, port_), 60);
  uint8_t buffer[TELE_BUFFER_LEN] = {};
  size_t length = 0;
  ASSERT_EQ(Read(buffer, &length), 0);
  EXPECT_EQ(length, 46u);
  EXPECT_EQ(Bytes(buffer, buffer + 46), payload);
  EXPECT_EQ(ReadLANTele(rx_, buffer, &length), -1);  // nothing more
}

TEST_F(UdpPair, BadDatagramsDropped) {
  Bytes good(60);
  BuildLANFrame(Payload().data(), good.data());
  auto withCrc = [](Bytes d) {  // a CRC that fits the changed payload
    const size_t n = d[11];
    const uint16_t crc = TeleCrc(d.data() + 10, n);
    d[10 + n] = static_cast<uint8_t>(crc >> 8);
    d[11 + n] = static_cast<uint8_t>(crc);
    return d;
  };
  struct Case {
    const char* name;
    Bytes datagram;
  };
  std::vector<Case> cases = {
      {"one byte more", [&] { Bytes d = good; d.push_back(0); return d; }()},
      {"one byte less", Bytes(good.begin(), good.end() - 1)},
      {"length byte 45", [&] { Bytes d = good; d[11] = 45; return withCrc(d); }()},
      {"not KARU", [&] { Bytes d = good; d[0] = 'k'; return d; }()},
      {"byte 4", [&] { Bytes d = good; d[4] = 1; return d; }()},
      {"byte 5", [&] { Bytes d = good; d[5] = 2; return d; }()},
      {"byte 8", [&] { Bytes d = good; d[8] = 0xFF; return d; }()},
      {"byte 9", [&] { Bytes d = good; d[9] = 2; return d; }()},
      {"CRC", [&] { Bytes d = good; d[57] ^= 1; return d; }()},
      {"header only", Bytes(good.begin(), good.begin() + 10)},
      // Announces 86 bytes (100 in all) but is one byte longer: a read cut
      // at 100 bytes would have taken it.
      {"101 bytes", [&] { Bytes d = good; d.resize(100, 0); d[11] = 86; d = withCrc(d); d.push_back(0); return d; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendRaw(c.datagram);
    uint8_t buffer[TELE_BUFFER_LEN] = {};
    size_t length = 0;
    EXPECT_EQ(Read(buffer, &length), -1);
    EXPECT_EQ(length, 0u);
  }
  // The largest frame that fits 100 bytes is taken.
  Bytes largest = good;
  largest.resize(100, 0);
  largest[11] = 86;
  SendRaw(withCrc(largest));
  uint8_t buffer[TELE_BUFFER_LEN] = {};
  size_t length = 0;
  EXPECT_EQ(Read(buffer, &length), 0);
  EXPECT_EQ(length, 86u);
}

}  // namespace
