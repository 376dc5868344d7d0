// The echo request to the partner: the checksum, and a ping of the loopback
// with whichever ICMP socket this process may open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "daemon/services/state_ping.h"
#include "sim/testing/sim_root.h"

namespace {

// Native 16-bit words: 0x0001 + 0xF203 + 0xF4F5 + 0xF6F7 = 0x2DDF0, folded
// 0xDDF2, complemented 0x220D.
TEST(InCksum, HandComputedAndSelfCheck) {
  const uint16_t words[] = {0x0001, 0xF203, 0xF4F5, 0xF6F7};
  EXPECT_EQ(in_cksum(words, 8), 0x220D);
  // A packet carrying its checksum sums to zero.
  uint16_t packet[] = {0x0800, 0x0000, 0x1234, 0x3039, 0xBEEF, 0x0102};
  packet[1] = in_cksum(packet, sizeof packet);
  EXPECT_EQ(in_cksum(packet, sizeof packet), 0);
  const uint16_t none[] = {0};
  EXPECT_EQ(in_cksum(none, 0), 0xFFFF);
}

bool CanOpen(int type) {
  const int fd = socket(AF_INET, type, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class PingTest : public sim::SimRootTest {};

TEST_F(PingTest, LoopbackAnswers) {
  const bool possible = CanOpen(SOCK_RAW) || CanOpen(SOCK_DGRAM);
  const int rtt = ping("127.0.0.1");
  if (possible) {
    EXPECT_GE(rtt, 1);
    EXPECT_EQ(CheckMaster("127.0.0.1"), 1);
  } else {
    EXPECT_EQ(rtt, -1);  // neither socket: an error, not a time-out
    EXPECT_EQ(CheckMaster("127.0.0.1"), 0);
  }
}

// In a network namespace of its own (its loopback up, unprivileged ICMP
// allowed for group 0 there) a child process without CAP_NET_RAW pings the
// loopback: through the datagram socket when the namespace allows it, and
// -1 when it does not. Needs root for the namespace.
int PingWithoutRawCapability(const char* groupRange) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(100);
    if (std::system("ip link set lo up") != 0) _exit(101);
    const int fd = open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY);
    if (fd < 0 || write(fd, groupRange, std::strlen(groupRange)) < 0) _exit(102);
    close(fd);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) _exit(103);
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    if (syscall(SYS_capset, &header, data) != 0) _exit(104);
    if (CanOpen(SOCK_RAW)) _exit(105);
    const int rtt = ping("127.0.0.1");
    _exit(rtt > 0 ? 0 : rtt == 0 ? 1 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PingTest, DatagramSocketWithoutRawCapability) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  EXPECT_EQ(PingWithoutRawCapability("0 0"), 0);  // answered
  EXPECT_EQ(PingWithoutRawCapability("1 0"), 2);  // no ICMP socket at all: -1
}

}  // namespace
