// GPIO lines through the sysfs files: export, direction, value.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/board/fpga.h"
#include "sim/board/gpio.h"
#include "sim/tests/board/device_test_util.h"

namespace sim {
namespace {

class GpioTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // sysfs as after power-on: nothing exported yet.
    ASSERT_TRUE(RemoveTree(HostPath("/sys/class/gpio")));
    Put(HostPath("/sys/class/gpio/export"), "");
  }
  ssize_t WriteTo(const std::string& path, const std::string& text) {
    std::unique_ptr<Device> file = Open(path, O_WRONLY);
    return file ? file->Write(text.data(), text.size()) : -1;
  }
  std::string Content(const std::string& path) {
    std::string text;
    ReadWholeFile(HostPath(path), &text);
    return text;
  }
};

TEST_F(GpioTest, ExportCreatesThePinAtItsPowerOnLevel) {
  struct Case {
    const char* written;
    int pin;
    const char* direction;
    int level;
  } cases[] = {{"32", 32, "out", 1}, {" 58\n", 58, "in", 1}, {"67", 67, "in", 0}, {"71", 71, "out", 1},
               {"5", 5, "in", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(WriteTo("/sys/class/gpio/export", c.written), static_cast<ssize_t>(strlen(c.written)));
    std::string dir = "/sys/class/gpio/gpio" + std::to_string(c.pin);
    EXPECT_EQ(Content(dir + "/direction"), std::string(c.direction) + "\n") << c.pin;
    EXPECT_EQ(GetGpio(board(), c.pin), c.level) << c.pin;
  }
  EXPECT_EQ(WriteTo("/sys/class/gpio/export", "abc"), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(GpioTest, ExportKeepsAnExistingLevel) {
  ASSERT_EQ(SetGpioLevel(board(), 73, 0), 0);  // button held at export time
  ASSERT_EQ(WriteTo("/sys/class/gpio/export", "73"), 2);
  EXPECT_EQ(GetGpio(board(), 73), 0);
}

TEST_F(GpioTest, DirectionSetsTheLevel) {
  ASSERT_EQ(WriteTo("/sys/class/gpio/export", "116"), 3);
  const std::string dir = "/sys/class/gpio/gpio116/direction";
  ASSERT_EQ(WriteTo(dir, "high"), 4);
  EXPECT_EQ(Content(dir), "out\n");
  EXPECT_EQ(GetGpio(board(), 116), 1);
  ASSERT_EQ(WriteTo(dir, "in"), 2);  // an input keeps the level
  EXPECT_EQ(Content(dir), "in\n");
  EXPECT_EQ(GetGpio(board(), 116), 1);
  ASSERT_EQ(WriteTo(dir, "low"), 3);
  EXPECT_EQ(GetGpio(board(), 116), 0);
  EXPECT_EQ(WriteTo(dir, "sideways"), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(GpioTest, ValueWritesDriveOutputsOnly) {
  ASSERT_EQ(LayoutGpio(board()), 0);
  ASSERT_EQ(WriteTo("/sys/class/gpio/gpio32/value", "0"), 1);
  EXPECT_EQ(ReadRelay(board()), 0);
  EXPECT_EQ(WriteTo("/sys/class/gpio/gpio23/value", "0"), -1);  // alarm input
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(GetGpio(board(), 23), 1);
}

TEST_F(GpioTest, OpeningFollowsTheFiles) {
  EXPECT_EQ(OpenError("/sys/class/gpio/gpio40/value"), ENOENT);  // not exported
  EXPECT_EQ(OpenError("/sys/class/gpio/gpio40/value", O_RDONLY), ENOENT);
  ASSERT_EQ(LayoutGpio(board()), 0);
  for (int flags : {O_RDONLY, O_RDWR}) {
    std::unique_ptr<Device> value = Open("/sys/class/gpio/gpio40/value", flags);
    ASSERT_TRUE(value);
    char buf[8] = {};
    EXPECT_EQ(value->Read(buf, sizeof(buf)), 2) << flags;
    EXPECT_STREQ(buf, "0\n");
    EXPECT_EQ(value->Read(buf, sizeof(buf)), 0) << flags;  // at the end
  }
  std::unique_ptr<Device> direction = Open("/sys/class/gpio/gpio40/direction", O_RDONLY);
  char buf[8] = {};
  EXPECT_EQ(direction->Read(buf, sizeof(buf)), 4);
  EXPECT_STREQ(buf, "out\n");
  // Reading "export" is a plain file read.
  int error = -1;
  EXPECT_EQ(OpenDevice(board(), "/sys/class/gpio/export", O_RDONLY, &error), nullptr);
  EXPECT_EQ(error, 0);
}

// Programs read the lines in every cycle; tests and orbsim write the files
// from outside between two reads, and other readers look at the files.
TEST_F(GpioTest, ValueFilesAndReadsAgreeBothWays) {
  ASSERT_EQ(LayoutGpio(board()), 0);
  auto read_value = [this](int pin) {
    std::unique_ptr<Device> file = Open("/sys/class/gpio/gpio" + std::to_string(pin) + "/value", O_RDONLY);
    char c = 0;
    return file && file->Read(&c, 1) == 1 ? c : '?';
  };
  // Many changes from outside in quick succession, each seen by the next read.
  for (int i = 0; i < 20; ++i) {
    Put(HostPath("/sys/class/gpio/gpio58/value"), i % 2 ? "1\n" : "0\n");
    EXPECT_EQ(read_value(58), i % 2 ? '1' : '0') << i;
    EXPECT_EQ(GetGpio(board(), 58), i % 2) << i;
  }
  // A program's writes of an output reach the file at once.
  for (int level : {0, 1, 0}) {
    ASSERT_EQ(WriteTo("/sys/class/gpio/gpio32/value", std::to_string(level)), 1);
    EXPECT_EQ(Content("/sys/class/gpio/gpio32/value"), std::to_string(level) + "\n");
    EXPECT_EQ(read_value(32), '0' + level);
  }
}

TEST_F(GpioTest, LayoutCoversTheBoardTable) {
  ASSERT_EQ(LayoutGpio(board()), 0);
  for (const GpioPin& pin : BoardGpioPins()) {
    std::string dir = "/sys/class/gpio/gpio" + std::to_string(pin.number);
    EXPECT_EQ(Content(dir + "/direction"), pin.output ? "out\n" : "in\n") << pin.number;
    EXPECT_EQ(GetGpio(board(), pin.number), pin.level) << pin.number;
  }
  EXPECT_EQ(GetGpio(board(), kGpioFpgaDone), 0);
  EXPECT_EQ(GetGpio(board(), 80), 1);  // no test jumper
}

}  // namespace
}  // namespace sim
