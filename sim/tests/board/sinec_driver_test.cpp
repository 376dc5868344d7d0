// The simulated SINEC H1 driver: the frame layout, the state kept outside
// the device's network, and frames on the wire between two ends of a veth
// pair in a network namespace the test makes (root only).
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "sim/board/board_state.h"
#include "sim/board/device_network.h"
#include "sim/board/sinec_driver.h"
#include "sim/board/sinec_frame.h"
#include "sim/testing/device_netns.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

constexpr uint8_t kSource[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

TEST(SinecFrameTest, LayoutAndRoundTrip) {
  SinecTime time;
  time.sequence = 0x01020304;
  time.utc_ns = int64_t{1815652800} * 1000000000 + 250000000;  // 2027-07-15T12:00:00.250Z
  time.interval = 10;
  time.offset = 7200;
  time.state_word = 0x809;
  uint8_t frame[kSinecFrameSize];
  BuildSinecFrame(kSource, time, frame);
  EXPECT_EQ(0, std::memcmp(frame, kSinecGroupAddress, 6));
  EXPECT_EQ(frame[0] & 0x3, 0x3);  // group, locally administered
  EXPECT_EQ(0, std::memcmp(frame + 6, kSource, 6));
  EXPECT_EQ(frame[12], 0x88);
  EXPECT_EQ(frame[13], 0xB5);
  const uint8_t* p = frame + kSinecHeaderSize;
  const uint8_t head[] = {'S', 'H', 1, 1, 1, 2, 3, 4};
  EXPECT_EQ(0, std::memcmp(p, head, sizeof head));
  const uint8_t utc[] = {0x6C, 0x38, 0xA9, 0xC0, 0x00, 0xFA, 0x00, 0x0A};  // 1815652800, 250 ms, 10 s
  EXPECT_EQ(0, std::memcmp(p + 8, utc, sizeof utc));
  const uint8_t offset_state[] = {0, 0, 0x1C, 0x20, 0, 0, 0x08, 0x09};
  EXPECT_EQ(0, std::memcmp(p + 16, offset_state, sizeof offset_state));
  const uint8_t local[] = {0x07, 0xEB, 7, 15, 14, 0, 0, 4};  // 2027-07-15 14:00:00, Thursday
  EXPECT_EQ(0, std::memcmp(p + 24, local, sizeof local));
  for (size_t i = kSinecHeaderSize + kSinecPayloadSize; i < kSinecFrameSize; ++i) EXPECT_EQ(frame[i], 0) << i;

  SinecTime back;
  ASSERT_TRUE(ParseSinecFrame(frame, sizeof frame, &back));
  EXPECT_EQ(back.sequence, time.sequence);
  EXPECT_EQ(back.utc_ns, time.utc_ns);
  EXPECT_EQ(back.interval, 10);
  EXPECT_EQ(back.offset, 7200);
  EXPECT_EQ(back.state_word, 0x809);

  // A negative offset goes back over midnight.
  time.offset = -13 * 3600;
  BuildSinecFrame(kSource, time, frame);
  const uint8_t west[] = {0x07, 0xEB, 7, 14, 23, 0, 0, 3};
  EXPECT_EQ(0, std::memcmp(frame + kSinecHeaderSize + 24, west, sizeof west));
  ASSERT_TRUE(ParseSinecFrame(frame, sizeof frame, &back));
  EXPECT_EQ(back.offset, -13 * 3600);
}

TEST(SinecFrameTest, OtherFramesAreRefused) {
  SinecTime time;
  uint8_t frame[kSinecFrameSize];
  BuildSinecFrame(kSource, time, frame);
  SinecTime back;
  EXPECT_FALSE(ParseSinecFrame(frame, kSinecHeaderSize + kSinecPayloadSize - 1, &back));
  for (size_t at : {size_t{0}, size_t{12}, size_t{13}, kSinecHeaderSize, kSinecHeaderSize + 2,
                    kSinecHeaderSize + 3}) {
    uint8_t other[kSinecFrameSize];
    std::memcpy(other, frame, sizeof other);
    other[at] ^= 0x40;
    EXPECT_FALSE(ParseSinecFrame(other, sizeof other, &back)) << at;
  }
}

class SinecDriverTest : public DeviceTest {
 public:
  SinecState State() { return ReadState<SinecState>(board(), SinecState::kFile); }

 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    SetModules("orb_fpga\norb7710mod\n");
    MakeNode("/dev/sinec");
  }
};

// Outside the device's network the driver keeps its settings and hands over
// what the board puts in, once.
TEST_F(SinecDriverTest, StateOnlyOutsideTheDeviceNetwork) {
  ::unsetenv("ORB_NET");
  std::unique_ptr<Device> sinec = Open("/dev/sinec");
  ASSERT_TRUE(sinec);
  EXPECT_EQ(sinec->Ioctl(1, 0x3), 0);
  EXPECT_EQ(sinec->Ioctl(4, 0x808), 0);
  EXPECT_EQ(State().send_mask, 3);
  EXPECT_EQ(State().state_word, 0x808);
  EXPECT_EQ(State().on_network, 0u);
  uint8_t buf[kSinecTelegramMax];
  EXPECT_EQ(sinec->Read(buf, sizeof buf), -1);
  EXPECT_EQ(errno, EAGAIN);
  const uint8_t tele[3] = {7, 8, 9};
  ASSERT_EQ(PutSinecTelegram(board(), tele, sizeof tele), 0);
  EXPECT_EQ(sinec->Read(buf, sizeof buf), 3);
  EXPECT_EQ(buf[2], 9);
  EXPECT_EQ(sinec->Read(buf, sizeof buf), -1);
  EXPECT_EQ(PutSinecTelegram(board(), buf, kSinecTelegramMax + 1), -1);
}

// ---- On the wire: eth0 and eth1 of a fresh namespace are the two ends of
// one veth pair, so what the driver sends on eth0 the test reads on eth1
// and what the test sends on eth1 arrives at the driver's eth0.

int PacketSocket(const char* name) {
  const int fd = ::socket(AF_PACKET, SOCK_RAW, htons(kSinecEtherType));
  if (fd < 0) return -1;
  sockaddr_ll address{};
  address.sll_family = AF_PACKET;
  address.sll_protocol = htons(kSinecEtherType);
  address.sll_ifindex = static_cast<int>(::if_nametoindex(name));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool MacOf(int fd, const char* name, uint8_t (&mac)[6]) {
  ifreq request{};
  std::strncpy(request.ifr_name, name, sizeof request.ifr_name - 1);
  if (::ioctl(fd, SIOCGIFHWADDR, &request) != 0) return false;
  std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
  return true;
}

// The next SINEC frame on the socket within 10 s, or 0 bytes.
size_t NextFrame(int fd, uint8_t (&frame)[kSinecFrameSize]) {
  pollfd polled{fd, POLLIN, 0};
  for (int i = 0; i < 100; ++i) {
    if (::poll(&polled, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, frame, sizeof frame, 0);
    SinecTime time;
    if (n > 0 && ParseSinecFrame(frame, static_cast<size_t>(n), &time)) return static_cast<size_t>(n);
  }
  return 0;
}

// Reads from the driver until a telegram comes (10 s at most).
ssize_t ReadTelegram(Device& sinec, uint8_t (&buf)[kSinecTelegramMax]) {
  for (int i = 0; i < 1000; ++i) {
    const ssize_t n = sinec.Read(buf, sizeof buf);
    if (n > 0) return n;
    ::usleep(10000);
  }
  return -1;
}

void SendFrom(int fd, const uint8_t (&source)[6], uint32_t sequence) {
  SinecTime time;
  time.sequence = sequence;
  uint8_t frame[kSinecFrameSize];
  BuildSinecFrame(source, time, frame);
  ASSERT_EQ(::send(fd, frame, sizeof frame, 0), static_cast<ssize_t>(sizeof frame));
}

// The device's side, in the child that made the namespace (a failed
// assertion returns from here, never into the parent's test).
void DeviceSide(SinecDriverTest& test, Device& sinec) {
  const int peer = PacketSocket("eth1");
  uint8_t eth0[6];
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(MacOf(peer, "eth0", eth0));
  ASSERT_EQ(sinec.Ioctl(3, 3600), 0);
  ASSERT_EQ(sinec.Ioctl(4, 0x8), 0);
  ASSERT_EQ(sinec.Ioctl(5, 2), 0);
  ASSERT_EQ(sinec.Ioctl(1, 0x1), 0);  // master on eth0
  EXPECT_EQ(test.State().on_network, 1u);

  uint8_t frame[kSinecFrameSize];
  ASSERT_EQ(NextFrame(peer, frame), kSinecFrameSize);
  SinecTime time;
  ASSERT_TRUE(ParseSinecFrame(frame, sizeof frame, &time));
  EXPECT_EQ(0, std::memcmp(frame + 6, eth0, 6));
  EXPECT_EQ(time.offset, 3600);
  EXPECT_EQ(time.state_word, 0x8);
  EXPECT_EQ(time.interval, 2);
  EXPECT_EQ(time.utc_ns % 2000000000, 0);  // on a mark of the interval
  ASSERT_EQ(NextFrame(peer, frame), kSinecFrameSize);
  SinecTime next;
  ASSERT_TRUE(ParseSinecFrame(frame, sizeof frame, &next));
  EXPECT_EQ(next.utc_ns - time.utc_ns, 2000000000);
  EXPECT_EQ(next.sequence, time.sequence + 1);
  // The sender counts a frame once it is sent: the peer may have it first.
  for (int i = 0; i < 500 && test.State().frames_sent < 2; ++i) ::usleep(10000);
  EXPECT_GE(test.State().frames_sent, 2u);

  // A frame with the device's own source is dropped, another station's
  // is read: the source address and the payload.
  SendFrom(peer, eth0, 1);
  SendFrom(peer, kSource, 2);
  uint8_t tele[kSinecTelegramMax];
  ASSERT_EQ(ReadTelegram(sinec, tele), static_cast<ssize_t>(kSinecDeliveredSize));
  EXPECT_EQ(0, std::memcmp(tele, kSource, 6));
  EXPECT_EQ(tele[6], 'S');
  EXPECT_EQ(tele[6 + 7], 2);  // the sequence's low byte
  EXPECT_EQ(test.State().frames_received, 1u);

  // As listening slave it sends nothing but still receives.
  ASSERT_EQ(sinec.Ioctl(1, 0x1 << 2), 0);
  const uint32_t sent = test.State().frames_sent;
  SendFrom(peer, kSource, 3);
  ASSERT_EQ(ReadTelegram(sinec, tele), static_cast<ssize_t>(kSinecDeliveredSize));
  EXPECT_EQ(tele[6 + 7], 3);
  EXPECT_EQ(test.State().frames_sent, sent);
  ASSERT_EQ(sinec.Ioctl(1, 0), 0);
  ::close(peer);
}

TEST_F(SinecDriverTest, FramesOnTheWireInTheDeviceNetwork) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  const std::string host = NetNamespaceOf("self");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child makes its own namespace with eth0 <-> eth1 and is the device.
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link add eth0 type veth peer name eth1 && ip link set eth0 up && "
                    "ip link set eth1 up") != 0) {
      ::_exit(77);
    }
    if (RecordNetworkNamespaces(Root(), NetNamespaceOf("self"), host) && ::setenv("ORB_NET", "ns", 1) == 0) {
      std::unique_ptr<Device> sinec = Open("/dev/sinec");
      if (sinec) DeviceSide(*this, *sinec);
    } else {
      ADD_FAILURE() << "namespace not recorded";
    }
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no namespace with a veth pair could be made";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sim
