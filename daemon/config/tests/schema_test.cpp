// The key tables against the layout of the Shared data area.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "daemon/config/config_schema.h"
#include "shared_data/data_offsets.h"

namespace {

// Returns the first non-reserved entry at exactly this offset, or nullptr. A key that points
// between slots or into reserved bytes therefore fails.
const tstDataOffset* SlotAt(int32_t offset) {
  for (const tstDataOffset& slot : astDataOffsets) {
    if (slot.lOffset == offset && slot.eAccess != OfsAccess::Reserved) return &slot;
  }
  return nullptr;
}

// True when the slot is accessed as the key's encoding needs.
bool Fits(const tstCfgKey& key, const tstDataOffset& slot) {
  // U8 keys also accept a slot read as 8 or 16 bits, and U32 keys one read as 16 or 32. Mask slots
  // must be exactly 8 bytes and date slots exactly 20.
  switch (key.eEnc) {
    case CfgEnc::U8:
      return slot.eAccess == OfsAccess::U8 || slot.eAccess == OfsAccess::U8or16;
    case CfgEnc::U16:
      return slot.eAccess == OfsAccess::U16;
    case CfgEnc::U32:
      return slot.eAccess == OfsAccess::U32 || slot.eAccess == OfsAccess::U16or32;
    case CfgEnc::Float:
      return slot.eAccess == OfsAccess::Float;
    case CfgEnc::Mask:
      return slot.eAccess == OfsAccess::Bytes && slot.lAccessBytes == 8;
    case CfgEnc::ByteList:
      return slot.eAccess == OfsAccess::Bytes && slot.lAccessBytes >= key.byCount;
    case CfgEnc::Text:
      // Line 2's telegram file name runs on into the reserved bytes after its slot.
      return (slot.eAccess == OfsAccess::Bytes || slot.eAccess == OfsAccess::Text) &&
             (slot.lAccessBytes >= key.wSlot || std::strcmp(slot.szName, "OFS_SERIAL2_TELEFILE") == 0);
    case CfgEnc::Date:
    case CfgEnc::DateOrEmpty:
      return (slot.eAccess == OfsAccess::Bytes || slot.eAccess == OfsAccess::Text) && slot.lAccessBytes == 20;
  }
  // Reached only for an encoding value outside the cases above, which then never fits.
  return false;
}

// The schema has 17 groups. Each section/key pair that has a slot appears once, lands on a slot
// whose access suits its encoding, and owns its offset alone.
TEST(Schema, EveryKeyHasASlotOfItsKindAndNoSlotIsUsedTwice) {
  size_t count = 0;
  const tstCfgGroupSchema* const* groups = ConfigSchema(&count);
  ASSERT_EQ(count, 17u);
  std::set<int32_t> used;
  std::set<std::string> keys;
  for (size_t g = 0; g < count; ++g) {
    for (size_t b = 0; b < groups[g]->nBlocks; ++b) {
      const tstCfgBlock& block = groups[g]->pstBlocks[b];
      for (size_t k = 0; k < block.nKeys; ++k) {
        const tstCfgKey& key = block.pstKeys[k];
        const std::string name = std::string(block.aszSections[key.bySection]) + "/" + key.szKey;
        // The skip comes before the name check, so file-only keys are not checked for duplicates.
        if (key.lOffset == CFG_NO_SLOT) continue;  // read from the file only
        EXPECT_TRUE(keys.insert(name).second) << "key twice: " << name;
        // The block delta is added before the lookup, so keys shared by several blocks are checked
        // at each block's own copy.
        const int32_t offset = key.lOffset + block.lAreaDelta;
        const tstDataOffset* slot = SlotAt(offset);
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_TRUE(Fits(key, *slot)) << name << " at " << slot->szName;
        EXPECT_TRUE(used.insert(offset).second) << name << " shares " << slot->szName;
      }
    }
  }
}

}  // namespace
