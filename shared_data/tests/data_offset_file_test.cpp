// The offset file "/ram/dataofs" read by the SNMP agent.
#include "shared_data/data_offset_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/io.h"
#include "shared_data/data_offsets.h"
#include "sim/testing/sim_root.h"

namespace {

class DataOffsetFileTest : public sim::SimRootTest {
 protected:
  std::vector<std::string> Lines() const {
    // getline drops each newline, so a file ending in one yields no empty last line; the final
    // newline is checked on its own.
    std::istringstream in(ReadFile("/ram/dataofs"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(DataOffsetFileTest, ListsEveryNameThenTheNotificationMask) {
  // Were the old 40000 bytes kept beyond the new text, the count of 443 lines would fail, so the
  // file must be truncated.
  WriteFile("/ram/dataofs", std::string(40000, 'x'));  // an old, longer file is replaced
  ASSERT_EQ(PrintDataOffset(), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 443u);
  int ofs_lines = 0;
  for (size_t i = 0; i < 442; ++i) {
    // Each line is the slot's name, one space and its decimal offset, in table order; the mask
    // line comes last.
    const std::string expected =
        std::string(astDataOffsets[i].szName) + " " + std::to_string(astDataOffsets[i].lOffset);
    EXPECT_EQ(lines[i], expected);
    ofs_lines += lines[i].rfind("OFS_", 0) == 0;
  }
  EXPECT_EQ(ofs_lines, 442);
  EXPECT_EQ(lines[442], "ORB_STATE_NOTIFICATION_MASK 50797319");
  EXPECT_EQ(ReadFile("/ram/dataofs").back(), '\n');
}

TEST_F(DataOffsetFileTest, SampleLines) {
  ASSERT_EQ(PrintDataOffset(), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 443u);
  // Index 1 shares offset 0 with OFS_HEAD, and index 15 drops from 348 back to 324: the file keeps
  // table order, not offset order.
  const struct {
    size_t index;
    const char* line;
  } samples[] = {
      {0, "OFS_HEAD 0"},
      {1, "OFS_HEAD_RESERVE 0"},
      {14, "OFS_ALSTATE_RESERVE 348"},
      {15, "OFS_STATE 324"},
      {16, "OFS_TRAP_STATE 368"},
      {360, "OFS_LINE1_CHANGED 7380"},
      {441, "OFS_PTP_RESERVE 7856"},  // 7856 + 20 = 7876, the end of the block
  };
  for (const auto& s : samples) EXPECT_EQ(lines[s.index], s.line);
  // Matching on the name plus a space keeps a name from matching a longer one that starts with it;
  // absent names give "missing".
  const auto find = [&lines](const std::string& name) {
    for (const std::string& line : lines) {
      if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
    }
    return std::string("missing");
  };
  EXPECT_EQ(find("OFS_DCF_UPDTIME"), "2788");
  EXPECT_EQ(find("OFS_DCF_UPDTIME"), find("OFS_DCF_UPDATE"));
  EXPECT_EQ(find("OFS_NTP_KEY_REQUEST"), "3954");
}

TEST_F(DataOffsetFileTest, FailsWhenTheFileCannotBeWritten) {
  // Opening a directory for writing fails, so PrintDataOffset must return -1 and name the path on
  // stderr.
  ASSERT_EQ(plat::Mkdir("/ram/dataofs", 0755), 0);  // a directory in its place
  testing::internal::CaptureStderr();
  EXPECT_EQ(PrintDataOffset(), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("PrintDataOffset: cannot open /ram/dataofs", 0), 0u) << err;
}

}  // namespace
