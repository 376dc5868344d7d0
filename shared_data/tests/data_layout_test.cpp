// Consistency of the layout of the Shared data area.
#include "shared_data/data_offsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared_data/change_protocol.h"

namespace {

// The table must hold exactly 442 entries; a name not starting with OFS_, or one that set::insert
// finds already present, fails with that name.
TEST(DataLayoutTest, HasEveryNameOnce) {
  EXPECT_EQ(DATA_OFFSET_COUNT, 442u);
  std::set<std::string> names;
  for (const tstDataOffset& slot : astDataOffsets) {
    EXPECT_EQ(std::string(slot.szName).rfind("OFS_", 0), 0u) << slot.szName;
    EXPECT_TRUE(names.insert(slot.szName).second) << slot.szName << " twice";
  }
}

TEST(DataLayoutTest, SlotsTileTheBlockWithoutGapOrOverlap) {
  // The ordered map visits offsets in ascending order whatever the table order, and keeps slots
  // that share an offset in table order.
  std::map<int32_t, std::vector<const tstDataOffset*>> by_offset;
  for (const tstDataOffset& slot : astDataOffsets) {
    EXPECT_GE(slot.lOffset, 0) << slot.szName;
    EXPECT_LE(slot.lOffset + slot.lLength, SHM_DATA_SIZE) << slot.szName;
    EXPECT_LE(slot.lAccessBytes, slot.lLength) << slot.szName;
    by_offset[slot.lOffset].push_back(&slot);
  }
  int32_t expected_offset = 0;
  std::vector<std::vector<std::string>> shared;
  for (const auto& [offset, slots] : by_offset) {
    // Each offset must equal the end of the group before it: smaller means an overlap with the
    // previous group, larger means bytes no slot covers.
    EXPECT_EQ(offset, expected_offset) << slots[0]->szName << (offset < expected_offset ? " overlaps" : " leaves a gap");
    // Aliases must agree on length, or the next expected offset would depend on which alias comes
    // first.
    for (const tstDataOffset* slot : slots) EXPECT_EQ(slot->lLength, slots[0]->lLength) << slot->szName;
    expected_offset = offset + slots[0]->lLength;
    if (slots.size() > 1) {
      std::vector<std::string> names;
      for (const tstDataOffset* slot : slots) names.push_back(slot->szName);
      shared.push_back(names);
    }
  }
  EXPECT_EQ(expected_offset, 7876);
  // Exactly these three groups share an offset, each in table order, so a new alias or a swapped
  // pair fails the comparison.
  const std::vector<std::vector<std::string>> aliases = {
      {"OFS_HEAD", "OFS_HEAD_RESERVE"}, {"OFS_ORB_STATE", "OFS_STATE"}, {"OFS_DCF_UPDATE", "OFS_DCF_UPDTIME"}};
  EXPECT_EQ(shared, aliases);
}

TEST(DataLayoutTest, TableIsInAscendingOrderExceptTheStateAlias) {
  int32_t previous = -1;
  for (const tstDataOffset& slot : astDataOffsets) {
    // OFS_STATE comes after the reserve at 348 with offset 324, so it is checked only against
    // OFS_ORB_STATE and does not move previous.
    if (std::string(slot.szName) == "OFS_STATE") {
      EXPECT_EQ(slot.lOffset, OFS_ORB_STATE);
      continue;
    }
    EXPECT_GE(slot.lOffset, previous) << slot.szName;
    previous = slot.lOffset;
  }
}

TEST(DataLayoutTest, SlotsAreWordAlignedOutsideTheNtpKeyGroup) {
  // Only these four offsets are not multiples of four; OFS_NTP_KEY_TRUSTED + 50 is 0x0F40 + 50 =
  // 0x0F72, the first of them.
  const std::set<int32_t> unaligned = {0x0F72, 0x0F76, 0x0F7A, 0x0F8A};
  std::set<int32_t> found;
  for (const tstDataOffset& slot : astDataOffsets) {
    if (slot.lOffset % 4 != 0) found.insert(slot.lOffset);
    if (slot.eAccess != OfsAccess::Reserved) {
      EXPECT_GE(slot.lLength, 4) << slot.szName;
    }
  }
  EXPECT_EQ(found, unaligned);
  EXPECT_EQ(OFS_NTP_KEY_TRUSTED + 50, OFS_NTP_KEY_REQUEST);
  EXPECT_EQ(OFS_NTP_KEY_REQUEST, 0x0F72);
  EXPECT_EQ(OFS_NTP_KEY_CONTROL, 0x0F76);
  EXPECT_EQ(OFS_NTP_AUTOKEY_PW, 0x0F7A);
  EXPECT_EQ(OFS_NTP_KEYGEN_CMD, 0x0F8A);
  EXPECT_EQ(OFS_NTP_ACCESS_CTL, 0x0FBC);
}

TEST(DataLayoutTest, ReserveSlotsAreReservedAndCloseTheBlock) {
  for (const tstDataOffset& slot : astDataOffsets) {
    const std::string name = slot.szName;
    // A reserve name is longer than the _RESERVE suffix and ends with it; exactly those names and
    // OFS_HEAD must have Reserved access.
    const bool reserve = name.size() > 8 && name.compare(name.size() - 8, 8, "_RESERVE") == 0;
    EXPECT_EQ(reserve || name == "OFS_HEAD", slot.eAccess == OfsAccess::Reserved) << name;
  }
  const tstDataOffset& last = astDataOffsets[DATA_OFFSET_COUNT - 1];
  EXPECT_STREQ(last.szName, "OFS_PTP_RESERVE");
  EXPECT_EQ(last.lOffset + last.lLength, 7876);
}

TEST(DataLayoutTest, ControlSlotsOfEveryConfigurationGroup) {
  EXPECT_EQ(CONFIG_GROUP_COUNT, 23u);
  for (const tstConfigGroup& group : astConfigGroups) {
    SCOPED_TRACE(group.szName);
    if (std::string(group.szName) == "DCF") {
      // The DCF group's update time shares the slot of its update flags.
      EXPECT_EQ(group.lUpdate, group.lChanged + 4);
      EXPECT_EQ(group.lUpdTime, group.lUpdate);
      // 0x0AE8 is 2792, four bytes past 2788, where the DCF update flags and update time share a
      // slot.
      EXPECT_EQ(OFS_DCF_MODE, 0x0AE8);
      continue;
    }
    EXPECT_EQ(group.lUpdate, group.lChanged + 4);
    EXPECT_EQ(group.lUpdTime, group.lChanged + 8);
  }
}

}  // namespace
