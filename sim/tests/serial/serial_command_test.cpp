// orbsim serial: the rows of a port, and the null-modem cable between two
// devices' ports.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/io.h"
#include "sim/root/file_util.h"
#include "sim/serial/serial_ports.h"
#include "sim/tests/orbsim/run_orbsim.h"
#include "sim/testing/sim_root.h"

namespace {

class SerialCommandTest : public sim::SimRootTest {
 protected:
  void TearDown() override {
    sim::ReleaseSerialPorts(board());
    sim::SimRootTest::TearDown();
  }
  std::string Orbsim(const std::string& arguments, int* status = nullptr) {
    std::string output;
    const int rc = sim::RunOrbsim("--root " + Root() + " " + arguments, &output);
    if (status != nullptr) *status = rc;
    return output;
  }
};

TEST_F(SerialCommandTest, ShowsTheLineTheDeviceSet) {
  const int fd = plat::Open("/dev/ttyAPP3", O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  struct termios tio {};
  tio.c_cflag = CS7 | PARENB | CLOCAL;  // 9600 7E1, receiver off
  cfsetospeed(&tio, B9600);
  cfsetispeed(&tio, B9600);
  ASSERT_EQ(plat::Ioctl(fd, TCSETS, &tio), 0);
  ASSERT_EQ(plat::Write(fd, "12:00:00\r", 9), 9);

  int status = -1;
  const std::string rows = Orbsim("serial ttyAPP3", &status);
  EXPECT_EQ(status, 0) << rows;
  for (const char* row : {"port: /dev/ttyAPP3\n", "other side: /dev/pts/", "speed: 9600\n", "bits: 7\n",
                          "parity: even\n", "stop bits: 1\n", "receiver: off\n", "bytes sent: 9\n",
                          "bytes received: 0\n", "holder: running\n"}) {
    EXPECT_NE(rows.find(row), std::string::npos) << row << " in\n" << rows;
  }
  // All three ports; the ones never opened have no other side.
  const std::string all = Orbsim("serial", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(all.find("port: /dev/ttyAPP1\nother side: none\n"), std::string::npos) << all;
  EXPECT_NE(all.find("port: /dev/ttyS0\nother side: none\n"), std::string::npos) << all;
  Orbsim("serial ttyS1", &status);
  EXPECT_EQ(status, 2);
  plat::Close(fd);
}

// What reaches a descriptor through the platform layer or a board device.
template <typename ReadFn>
std::string Collect(ReadFn read, size_t want) {
  std::string got;
  char buf[128];
  for (int round = 0; round < 200 && got.size() < want; ++round) {
    const ssize_t n = read(buf, sizeof(buf));
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else ::poll(nullptr, 0, 10);  // time to arrive, not a timing check
  }
  return got;
}

TEST_F(SerialCommandTest, JoinCarriesBothWaysAndEndsWhenASideGoes) {
  char pattern[] = "/tmp/orb-serial-b-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root_b = pattern;
  const sim::Board board_b(root_b);
  int error = 0;
  std::unique_ptr<sim::Device> port_b = sim::OpenSerialPort(board_b, "/dev/ttyS0", &error);
  ASSERT_NE(port_b, nullptr) << error;

  int status = -1;
  EXPECT_NE(Orbsim("serial join " + root_b, &status).find("not open"), std::string::npos);
  EXPECT_EQ(status, 1);

  const int port_a = plat::Open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(port_a, 0);
  // Both devices set their lines as the redundancy link does: raw, reads
  // that return at once (an empty line reads 0 bytes, which is no hang-up).
  struct termios line_a {};
  ASSERT_EQ(plat::Ioctl(port_a, TCGETS, &line_a), 0);
  ::cfmakeraw(&line_a);
  line_a.c_cc[VMIN] = 0;
  line_a.c_cc[VTIME] = 0;
  ASSERT_EQ(plat::Ioctl(port_a, TCSETS, &line_a), 0);
  struct termios line_b = line_a;
  ASSERT_EQ(port_b->Ioctl(TCSETS, reinterpret_cast<uintptr_t>(&line_b)), 0);
  const std::string command =
      std::string(ORBSIM_PATH) + " --root " + Root() + " serial join " + root_b + " --seconds 60 2>&1";
  FILE* relay = ::popen(command.c_str(), "r");
  ASSERT_NE(relay, nullptr);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), relay), nullptr);
  EXPECT_EQ(std::string(line).compare(0, 7, "joined "), 0) << line;

  ASSERT_EQ(plat::Write(port_a, "\xFE\x01 from A \xFE\x02", 12), 12);
  EXPECT_EQ(Collect([&](char* b, size_t n) { return port_b->Read(b, n); }, 12),
            "\xFE\x01 from A \xFE\x02");
  ASSERT_EQ(port_b->Write("from B", 6), 6);
  EXPECT_EQ(Collect([&](char* b, size_t n) { return plat::Read(port_a, b, n); }, 6), "from B");

  // Device A's process lets its ports go: the cable ends by itself.
  plat::Close(port_a);
  sim::ReleaseSerialPorts(board());
  std::string rest;
  while (std::fgets(line, sizeof(line), relay) != nullptr) rest += line;
  EXPECT_EQ(::pclose(relay), 0);
  EXPECT_NE(rest.find("ended: a side has gone, bytes 12"), std::string::npos) << rest;
  EXPECT_NE(rest.find("6 back"), std::string::npos) << rest;
  port_b.reset();
  sim::ReleaseSerialPorts(board_b);
  sim::RemoveTree(root_b);
}

}  // namespace
