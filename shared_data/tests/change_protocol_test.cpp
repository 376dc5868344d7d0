// Bookkeeping of the change protocol on the control slots of the groups.
#include "shared_data/change_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared_data/config_data.h"
#include "shared_data/tests/ipc_fixture.h"

namespace {

class ChangeProtocolTest : public shmtest::IpcTest {
 protected:
  // Each test starts from a newly created area whose creator is this fixture.
  void SetUp() override {
    IpcTest::SetUp();
    ASSERT_TRUE(data_->CreateConfigDataBuffer(true));
  }
  void TearDown() override {
    data_.reset();  // the creator removes the area
    IpcTest::TearDown();
  }

  struct Control {
    uint8_t changed;
    uint8_t update;
    uint32_t updtime;
  };
  // Reads the three control slots of a group, with the time as a 32-bit value.
  Control Read(const tstConfigGroup& group) {
    Control c{};
    data_->GetConfigByte(group.lChanged, &c.changed);
    data_->GetConfigByte(group.lUpdate, &c.update);
    data_->GetConfigLong(group.lUpdTime, &c.updtime);
    return c;
  }
  // An editor's request, with stale flags of an earlier change.
  void Request(const tstConfigGroup& group, uint8_t changed) {
    // A time that no expectation uses, so a match proves the slot was written.
    data_->SetConfigLong(group.lUpdTime, 0x7777);
    data_->SetConfigByte(group.lUpdate, 1);
    data_->SetConfigByte(group.lChanged, changed);
  }

  std::unique_ptr<CConfigData> data_ = std::make_unique<CConfigData>();
};

TEST_F(ChangeProtocolTest, AppliedAndPublishedGroupsEveryGroup) {
  const uint32_t uptime = 0x00123456;
  for (const tstConfigGroup& group : astConfigGroups) {
    // DCF's update time shares bytes with its flags, so the per-field checks below would not hold
    // for it.
    if (std::string(group.szName) == "DCF") continue;  // shared slot, below
    SCOPED_TRACE(group.szName);
    Request(group, GROUP_CHANGED_SAVE);
    MarkGroupApplied(*data_, group, uptime);
    Control c = Read(group);
    EXPECT_EQ(c.changed, 0);
    EXPECT_EQ(c.update, GROUP_UPDATE_HANDLED);
    EXPECT_EQ(c.updtime, uptime);

    Request(group, GROUP_CHANGED_DISCARD);
    MarkGroupPublished(*data_, group, uptime + 1);
    c = Read(group);
    EXPECT_EQ(c.changed, 0);
    // Publishing clears both flags while still stamping the time.
    EXPECT_EQ(c.update, 0);
    EXPECT_EQ(c.updtime, uptime + 1);
  }
}

TEST_F(ChangeProtocolTest, DcfUpdateTimeSharesTheSlotOfItsFlags) {
  MarkGroupApplied(*data_, CFG_GROUP_DCF, 0x12345678);
  uint32_t slot = 0;
  data_->GetConfigLong(OFS_DCF_UPDTIME, &slot);
  EXPECT_EQ(slot, 0x12345603u);  // the uptime with its lowest byte replaced by 3
  uint8_t update = 0;
  data_->GetConfigByte(OFS_DCF_UPDATE, &update);
  EXPECT_EQ(update, 3);

  // Publishing writes the whole uptime back over the slot.
  MarkGroupPublished(*data_, CFG_GROUP_DCF, 0x12345678);
  data_->GetConfigLong(OFS_DCF_UPDTIME, &slot);
  EXPECT_EQ(slot, 0x12345678u);
}

TEST_F(ChangeProtocolTest, ReadersClearTheirOwnUpdateBit) {
  MarkGroupApplied(*data_, CFG_GROUP_TIME, 100);
  // After applying, clearing the menu bit leaves only the SNMP bit set.
  ClearGroupUpdateBit(*data_, CFG_GROUP_TIME, GROUP_UPDATE_MENU_BIT);
  EXPECT_EQ(Read(CFG_GROUP_TIME).update, GROUP_UPDATE_SNMP_BIT);
  ClearGroupUpdateBit(*data_, CFG_GROUP_TIME, GROUP_UPDATE_SNMP_BIT, 1);
  EXPECT_EQ(Read(CFG_GROUP_TIME).update, 0);
  // Clearing bits does not touch the update time.
  EXPECT_EQ(Read(CFG_GROUP_TIME).updtime, 100u);
}

}  // namespace
