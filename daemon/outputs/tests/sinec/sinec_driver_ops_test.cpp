// The driver operations of P_SINEC: what each one sets in the simulated
// driver, the read of a telegram, and the perror text of a failure.
#include <gtest/gtest.h>

#include <string>

#include "daemon/outputs/tests/sinec/sinec_fixture.h"

namespace sinectest {
namespace {

TEST_F(SinecTest, EachOperationSetsItsValue) {
  EnableSINEC(m_.nFd, 0x3 << SINEC_SLAVE_SHIFT);
  EXPECT_EQ(Driver().send_mask, 12);
  WriteSINECOffset(m_.nFd, -18000);
  WriteSINECState(m_.nFd, 0x809);
  WriteSINECInterval(m_.nFd, 10);
  const sim::SinecState driver = Driver();
  EXPECT_EQ(driver.offset, -18000);
  EXPECT_EQ(driver.state_word, 0x809);
  EXPECT_EQ(driver.interval, 10);
  DisableSINEC(m_.nFd);
  EXPECT_EQ(Driver().send_mask, 0);
}

TEST_F(SinecTest, ReadGivesTheTelegramOnceAndPresetsTheFirstWord) {
  tstSinecBuf buf;
  EXPECT_EQ(ReadSINECTele(m_.nFd, &buf), -1);
  EXPECT_EQ(buf.lFirst, -1);
  const uint8_t tele[SINEC_TELE_MAX] = {1, 2, 3, 4, 5};
  ASSERT_EQ(sim::PutSinecTelegram(board(), tele, sizeof tele), 0);
  EXPECT_EQ(ReadSINECTele(m_.nFd, &buf), SINEC_TELE_MAX);
  EXPECT_EQ(buf.abyRest[0], 5);
  EXPECT_EQ(ReadSINECTele(m_.nFd, &buf), -1);
}

// A failed operation is reported with its name and otherwise ignored.
TEST_F(SinecTest, FailuresAreReportedWithTheOperationsName) {
  struct Op {
    const char* text;
    void (*run)(int fd);
  };
  const Op ops[] = {
      {"EnableSINEC ioctl: ", [](int fd) { EnableSINEC(fd, 1); }},
      {"DisableSINEC ioctl: ", [](int fd) { DisableSINEC(fd); }},
      {"WriteSINECOffset ioctl: ", [](int fd) { WriteSINECOffset(fd, 3600); }},
      {"WriteSINECState ioctl: ", [](int fd) { WriteSINECState(fd, 8); }},
      {"WriteSINECInterval ioctl: ", [](int fd) { WriteSINECInterval(fd, 10); }},
  };
  const int closed = 999;  // no descriptor of this process
  for (const Op& op : ops) {
    ::testing::internal::CaptureStderr();
    op.run(closed);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(op.text), std::string::npos) << op.text << " in: " << errors;
  }
}

}  // namespace
}  // namespace sinectest
