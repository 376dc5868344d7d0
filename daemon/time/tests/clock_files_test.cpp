// The trim log and the voltage file.
#include <gtest/gtest.h>

#include <string>

#include "daemon/time/clock_files.h"
#include "daemon/hw/tests/hw_fixture.h"

namespace {

// 2021-03-04 05:06:07 UTC.
constexpr int64_t kWhen = 1614834367;

// Every field holds a distinct value, including negative nanoseconds and a negative accumulated
// pair, so that each column of kLine is checked.
tstTrimLogLine Line() {
  tstTrimLogLine line{};
  line.lTime = kWhen;
  line.fDrift = 1.5e-7f;
  line.fVoltage = 2.0f;
  line.wConverter = 39718;
  line.stOffset = {0, -123456};
  line.stAccumulated = {-1, -999999999};
  line.bySource = 10;
  line.byStratum = 2;
  line.byEvent = 9;
  line.fAging = -2.5e-9f;
  line.lWindowUs = 262144;
  return line;
}

constexpr const char* kHeader =
    "\nTime   Date    Drift    UCtrl   PWM   Os        Ons  Cs        Cns Src St M  Aging    Window\n";
// Time of day and date come from kWhen in two-digit fields. The converter word 39718 appears as
// hex 9B26 and source 10 as 0a.
constexpr const char* kLine =
    "050607 040321  1.50E-07 2.00000 9B26  0     -123456 -1  -999999999 0a   2 9 -2.50E-09 262144\n";

class ClockFilesTest : public hwtest::HwTest {};

TEST_F(ClockFilesTest, LineFormat) {
  char text[160];
  FormatTrimLogLine(Line(), text, sizeof text);
  EXPECT_STREQ(text, kLine);
}

TEST_F(ClockFilesTest, TrimLogIsCreatedWithItsHeaderThenAppended) {
  // The first write creates the file and puts kHeader before the line; the second appends only the
  // line.
  ASSERT_EQ(WriteTrimLogData(Line()), 0);
  ASSERT_EQ(WriteTrimLogData(Line()), 0);
  EXPECT_EQ(ReadFile(TRIM_LOG_FILE), std::string(kHeader) + kLine + kLine);
}

TEST_F(ClockFilesTest, TrimLogFailureIsLogged) {
  // A folder in the way of the file.
  ASSERT_EQ(std::system(("rm -rf " + HostPath("/ram") + " && mkdir -p " + HostPath(TRIM_LOG_FILE)).c_str()), 0);
  testing::internal::CaptureStderr();
  // The failure is returned as -1 and reported both on stderr and in the log.
  EXPECT_EQ(WriteTrimLogData(Line()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("PrintLogMsg open"), std::string::npos);
  EXPECT_TRUE(Logged("WriteTrimLogData: couldn't open existing file"));
}

TEST_F(ClockFilesTest, VoltageFileWrittenAndReadBack) {
  float voltage = 9.0f;
  // With no file the call returns false and leaves the value unchanged.
  EXPECT_FALSE(ReadVoltageFile(&voltage));
  EXPECT_EQ(voltage, 9.0f);
  ASSERT_EQ(WriteVoltageFile(1.234567f), 0);
  // The voltage is written with six significant digits followed by a space.
  EXPECT_EQ(ReadFile(VOLTAGE_FILE), "1.23457 ");
  EXPECT_TRUE(ReadVoltageFile(&voltage));
  EXPECT_FLOAT_EQ(voltage, 1.23457f);
  WriteFile(VOLTAGE_FILE, "garbage");
  // Content that does not parse as a number returns false.
  EXPECT_FALSE(ReadVoltageFile(&voltage));
}

}  // namespace
