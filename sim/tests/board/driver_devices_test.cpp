// The nodes of the board's kernel modules, the A/D inputs and the time-base
// system call.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/board/driver_devices.h"
#include "sim/lines/line_driver.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

// Nodes served only once orb7710mod is loaded. Each one needs both its node file and that module
// line before it opens, and orb_7710_6 opens only read-only.
const char* const kMainNodes[] = {"/dev/orb_7710_0", "/dev/orb_7710_1", "/dev/orb_7710_2", "/dev/orb_7710_3",
                                  "/dev/orb_7710_4", "/dev/orb_7710_6", "/dev/orb_7710_7", "/dev/orb_7710_8",
                                  "/dev/sinec"};

class DriverDevicesTest : public DeviceTest {
 protected:
  // Lists both modules and creates every main node, so each test that calls this can open any main
  // node without getting ENOENT or ENODEV.
  void LoadMainModule() {
    SetModules("orb_fpga\norb7710mod\n");
    for (const char* node : kMainNodes) MakeNode(node);
  }
};

TEST_F(DriverDevicesTest, NodesOpenOnlyWithNodeAndModule) {
  // With neither the node file nor the module present, the open fails with ENOENT, so a missing
  // node is reported before a missing module.
  EXPECT_EQ(OpenError("/dev/orb_7710_6", O_RDONLY), ENOENT);
  EXPECT_EQ(OpenError("/dev/orb_fpga0"), ENOENT);
  for (const char* node : kMainNodes) MakeNode(node);
  MakeNode("/dev/orb_fpga0");
  // With only orb_fpga loaded, the main nodes exist but give ENODEV, while orb_fpga0 opens.
  SetModules("orb_fpga\n");
  EXPECT_EQ(OpenError("/dev/orb_7710_6", O_RDONLY), ENODEV);
  EXPECT_EQ(OpenError("/dev/sinec"), ENODEV);
  EXPECT_EQ(OpenError("/dev/orb_fpga0"), 0);
  // Replacing the list with only orb7710mod unloads orb_fpga, so orb_fpga0 now gives ENODEV and
  // every main node opens.
  SetModules("orb7710mod\n");
  EXPECT_EQ(OpenError("/dev/orb_fpga0"), ENODEV);
  for (const char* node : kMainNodes) {
    // orb_7710_6 is opened read-only because opening it for writing gives EACCES, as checked
    // below.
    EXPECT_EQ(OpenError(node, std::strcmp(node, "/dev/orb_7710_6") == 0 ? O_RDONLY : O_RDWR), 0) << node;
  }
  EXPECT_EQ(OpenError("/dev/orb_7710_6", O_RDWR), EACCES);
}

TEST_F(DriverDevicesTest, RecordSizesAreChecked) {
  LoadMainModule();
  // Each case pairs a node with its accepted record size and what a write of exactly that size
  // returns. That result is not always the size: orb_7710_0 returns 6 and orb_7710_7 returns 0.
  struct Case {
    const char* node;
    size_t good;
    ssize_t result;
  } cases[] = {{"/dev/orb_7710_0", kRefclockRecordSize, 6},
               {"/dev/orb_7710_2", kSeasonRecordSize, 8},
               {"/dev/orb_7710_3", kSeasonRecordSize, 8},
               {"/dev/orb_7710_4", kStepRecordSize, 8},
               {"/dev/orb_7710_7", kLineControlSize, 0},
               {"/dev/orb_7710_8", kLineTelegramSize, 13}};
  // Only the first byte is nonzero; the same buffer serves every node and both write lengths.
  uint8_t buf[32] = {1};
  for (const Case& c : cases) {
    std::unique_ptr<Device> dev = Open(c.node);
    EXPECT_EQ(dev->Write(buf, c.good), c.result) << c.node;
    errno = 0;
    // One byte more than the record size is refused with EINVAL, so the size must match exactly.
    EXPECT_EQ(dev->Write(buf, c.good + 1), -1) << c.node;
    EXPECT_EQ(errno, EINVAL) << c.node;
  }
  // Each season node took one good write, and the state of DCF input 2 counts one, so orb_7710_2
  // and orb_7710_3 keep separate input state.
  DcfInputState dcf2 = ReadState<DcfInputState>(board(), DcfStateFile(2));
  EXPECT_EQ(dcf2.season_writes, 1u);
}

TEST_F(DriverDevicesTest, SamplesAreReadOnceWhenDelivered) {
  LoadMainModule();
  std::unique_ptr<Device> ntp = Open("/dev/orb_7710_1");
  uint8_t record[kNtpSampleSize] = {};
  // Before any sample is delivered, the NTP node read fails with EAGAIN.
  EXPECT_EQ(ntp->Read(record, sizeof(record)), -1);
  EXPECT_EQ(errno, EAGAIN);
  uint8_t sample[kNtpSampleSize] = {};
  sample[1] = 3;
  sample[56] = 2;
  ASSERT_EQ(PutNtpSample(board(), sample), 0);
  ASSERT_EQ(ntp->Read(record, sizeof(record)), static_cast<ssize_t>(kNtpSampleSize));
  EXPECT_EQ(std::memcmp(record, sample, kNtpSampleSize), 0);
  // The first read consumes a delivered sample, so a second read fails again.
  EXPECT_EQ(ntp->Read(record, sizeof(record)), -1);

  std::unique_ptr<Device> dcf = Open("/dev/orb_7710_3");
  uint8_t telegram[kDcfRecordSize] = {};
  // The DCF node instead returns 0 when nothing new has arrived.
  EXPECT_EQ(dcf->Read(telegram, sizeof(telegram)), 0);  // nothing new
  uint8_t delivered[kDcfRecordSize] = {};
  delivered[24] = 7;
  ASSERT_EQ(PutDcfRecord(board(), 2, delivered), 0);
  // The record delivered to input 2 is seen only through orb_7710_3; orb_7710_2 still reads
  // nothing.
  EXPECT_EQ(Open("/dev/orb_7710_2")->Read(telegram, sizeof(telegram)), 0);  // the other input
  ASSERT_EQ(dcf->Read(telegram, sizeof(telegram)), static_cast<ssize_t>(kDcfRecordSize));
  EXPECT_EQ(telegram[24], 7);

  uint32_t counter = 0;
  // The ioctl stores the second counter through the pointer given as its argument.
  EXPECT_EQ(dcf->Ioctl(kDcfSecondCounterRequest, reinterpret_cast<uintptr_t>(&counter)), 0);
  EXPECT_GT(counter, 0u);
}

TEST_F(DriverDevicesTest, StepRecordGoesToTheHandler) {
  LoadMainModule();
  int64_t stepped = 0;
  // The previous handler is returned and restored at the end, so later tests step the clock as
  // before.
  TimeStepHandler clock_handler = SetTimeStepHandler([&stepped](const Board&, int64_t seconds) {
    stepped += seconds;
    return 0;
  });
  std::unique_ptr<Device> time_device = Open("/dev/orb_7710_4");
  // The first four bytes, read little-endian as a signed 32-bit value, give -2. That value reaches
  // the handler, the step count and last_seconds in the state file, and the event log.
  const uint8_t back_two[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  ASSERT_EQ(time_device->Write(back_two, 8), 8);
  EXPECT_EQ(stepped, -2);
  TimeStepState state = ReadState<TimeStepState>(board(), TimeStepState::kFile);
  EXPECT_EQ(state.steps, 1u);
  EXPECT_EQ(state.last_seconds, -2);
  EXPECT_TRUE(EventLogged("time step -2 s"));

  // A handler that returns nonzero makes the write fail with EIO.
  SetTimeStepHandler([](const Board&, int64_t) { return -1; });
  EXPECT_EQ(time_device->Write(back_two, 8), -1);
  EXPECT_EQ(errno, EIO);
  SetTimeStepHandler(clock_handler);
}

TEST_F(DriverDevicesTest, SinecSettingsAreKept) {
  LoadMainModule();
  std::unique_ptr<Device> sinec = Open("/dev/sinec");
  // Requests 1, 3 and 5 set the send mask, offset and interval kept in the state file, and request
  // 9 is refused. The offset comes back as -3600, so the argument is read as signed.
  EXPECT_EQ(sinec->Ioctl(1, 0x1), 0);
  EXPECT_EQ(sinec->Ioctl(3, static_cast<uintptr_t>(static_cast<intptr_t>(-3600))), 0);
  EXPECT_EQ(sinec->Ioctl(5, 10), 0);
  EXPECT_EQ(sinec->Ioctl(9, 0), -1);
  SinecState state = ReadState<SinecState>(board(), SinecState::kFile);
  EXPECT_EQ(state.send_mask, 1);
  EXPECT_EQ(state.offset, -3600);
  EXPECT_EQ(state.interval, 10);
  uint8_t buf[kSinecTelegramMax];
  // With no telegram pending, a read fails.
  EXPECT_EQ(sinec->Read(buf, sizeof(buf)), -1);
}

TEST_F(DriverDevicesTest, TimeBaseSyscall) {
  EXPECT_FALSE(TimeBaseEnabled(board()));
  // Syscall 379 with 1 enables the time base and with 0 disables it; syscall 380 fails with
  // ENOSYS.
  EXPECT_EQ(BoardSyscall(board(), 379, 1), 0);
  EXPECT_TRUE(TimeBaseEnabled(board()));
  EXPECT_EQ(BoardSyscall(board(), 379, 0), 0);
  EXPECT_FALSE(TimeBaseEnabled(board()));
  EXPECT_EQ(BoardSyscall(board(), 380, 1), -1);
  EXPECT_EQ(errno, ENOSYS);
}

TEST_F(DriverDevicesTest, AdcSamplesAreLittleEndianFiles) {
  // Creates the A/D files with their default raw values; input 2 holds the supply reading.
  ASSERT_EQ(LayoutAdc(board()), 0);
  EXPECT_EQ(GetAdc(board(), 2), kDefaultSupplyRaw);
  // The supervision's scaling (raw * 0.45166015625 * 16 * 1.01 mV) gives about 24 V.
  EXPECT_NEAR(kDefaultSupplyRaw * 0.45166015625 * 16 * 1.01, 24000.0, 100.0);
  // The raw value is stored as two bytes, low byte first: 0x0ABC becomes BC 0A.
  ASSERT_EQ(SetAdc(board(), 1, 0x0ABC), 0);
  std::string raw;
  ASSERT_TRUE(ReadWholeFile(HostPath("/dev/adc1"), &raw));
  EXPECT_EQ(raw, std::string("\xBC\x0A", 2));
  // Channel 4 is refused.
  EXPECT_EQ(SetAdc(board(), 4, 1), -1);
}

}  // namespace
}  // namespace sim
