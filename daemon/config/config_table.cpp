// The schema engine: load, publish, fetch and store of key tables.
#include "daemon/config/config_table.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_file.h"
#include "daemon/config/sys_uptime.h"
#include "shared_data/change_protocol.h"
#include "shared_data/config_data.h"
#include "src/filehand/mini.h"
#include "src/orblog/orb_log.h"

namespace {

// Longest key name, text slot and value handled.
constexpr size_t kNameLen = 40;
// Bounds the buffer FetchKey reads a text slot into: a wider slot is read only up to 128 bytes.
constexpr size_t kTextLen = 128;

// Field address: record start plus the block's record delta plus the key's field offset.
uint8_t* FieldOf(const tstCfgBlock& block, const tstCfgKey& key, void* record) {
  return static_cast<uint8_t*>(record) + block.lRecordDelta + key.lField;
}

const uint8_t* FieldOf(const tstCfgBlock& block, const tstCfgKey& key, const void* record) {
  return static_cast<const uint8_t*>(record) + block.lRecordDelta + key.lField;
}

// Area slot: the key's offset plus the block's area delta plus index.
int32_t SlotOf(const tstCfgBlock& block, const tstCfgKey& key, int index = 0) {
  return key.lOffset + block.lAreaDelta + index;
}

// bySection picks one of the block's section names, such as 1 for "TRAP" in the SNMP block.
const char* SectionOf(const tstCfgBlock& block, const tstCfgKey& key) {
  return block.aszSections[key.bySection];
}

// Date encodings hold Unix seconds in 32 bits, so they are masked, stored and fetched like U32.
bool Is32Bit(CfgEnc enc) { return enc == CfgEnc::U32 || enc == CfgEnc::Date || enc == CfgEnc::DateOrEmpty; }

// Cuts a number to its field's width and applies the key's correction.
uint32_t CorrectNumber(const tstCfgKey& key, int64_t raw) {
  // 32-bit encodings keep every bit, U16 keeps 16, every other encoding 8; a raw 300 for a U8 key
  // becomes 44.
  const uint32_t mask = Is32Bit(key.eEnc) ? 0xffffffffu : key.eEnc == CfgEnc::U16 ? 0xffffu : 0xffu;
  uint32_t value = static_cast<uint32_t>(raw) & mask;
  switch (key.eFix) {
    case CfgFix::Max:
      // Max caps the value: with lFixArg 16, 20 becomes 16.
      if (value > key.lFixArg) value = key.lFixArg;
      break;
    case CfgFix::Alias:
      // Alias replaces the one value equal to lFixArg with the default, masked the same way: a
      // version of 255 becomes 2.
      if (value == key.lFixArg) value = static_cast<uint32_t>(CfgDefaultNumber(key)) & mask;
      break;
    case CfgFix::Floor10:
      // Floor10 rounds down to a multiple of 10: 125 becomes 120.
      value -= value % 10;
      break;
    case CfgFix::None:
      break;
  }
  return value;
}

void PutNumber(uint8_t* field, CfgEnc enc, uint32_t value) {
  if (Is32Bit(enc)) {
    // memcpy lets the field sit at any alignment inside the packed record.
    std::memcpy(field, &value, sizeof value);
  } else if (enc == CfgEnc::U16) {
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(field, &word, sizeof word);
  } else {
    *field = static_cast<uint8_t>(value);
  }
}

uint32_t GetNumber(const uint8_t* field, CfgEnc enc) {
  if (Is32Bit(enc)) {
    uint32_t value;
    std::memcpy(&value, field, sizeof value);
    return value;
  }
  if (enc == CfgEnc::U16) {
    uint16_t word;
    std::memcpy(&word, field, sizeof word);
    return word;
  }
  return *field;
}

// A key missing from the file takes its default text. For ByteList keys each of byCount names is
// built from the key with a 1-based index and fills one byte.
void LoadKey(const ListStruct* ini, const tstCfgBlock& block, const tstCfgKey& key, uint8_t* field) {
  const char* section = SectionOf(block, key);
  for (int i = 0; i < key.byCount; ++i) {
    char name[kNameLen];
    CfgKeyName(key, i, name, sizeof name);
    const char* text = QueryIniFile(ini, section, name);
    if (text == nullptr) text = key.szDefault;
    switch (key.eEnc) {
      case CfgEnc::Text:
        // With CFG_EMPTY_IS_DEFAULT an empty value counts as missing.
        if (text[0] == '\0' && (key.byFlags & CFG_EMPTY_IS_DEFAULT) != 0) text = key.szDefault;
        CopyTextField(reinterpret_cast<char*>(field), key.wWidth, text);
        break;
      case CfgEnc::Mask:
        // A mask text that does not decode falls back to the default mask.
        if (!DecodeMask(text, field)) DecodeMask(key.szDefault, field);
        break;
      case CfgEnc::Float: {
        // strtod gives 0 for text that is not a number.
        const float value = static_cast<float>(std::strtod(text, nullptr));
        std::memcpy(field, &value, sizeof value);
        break;
      }
      case CfgEnc::ByteList:
        // List bytes get no correction; the cast keeps the low 8 bits.
        field[i] = static_cast<uint8_t>(DecodeNumber(text));
        break;
      default:
        // Every other number is cut to its width and corrected before it is stored.
        PutNumber(field, key.eEnc, CorrectNumber(key, DecodeNumber(text)));
        break;
    }
  }
}

void PublishKey(CConfigData& area, const tstCfgBlock& block, const tstCfgKey& key, const uint8_t* field) {
  const int32_t slot = SlotOf(block, key);
  switch (key.eEnc) {
    case CfgEnc::U8:
      area.SetConfigByte(slot, *field);
      break;
    case CfgEnc::U16:
      area.SetConfigWord(slot, static_cast<uint16_t>(GetNumber(field, key.eEnc)));
      break;
    case CfgEnc::U32:
      // The 32 bits pass unchanged through the signed type.
      area.SetConfigLong(slot, static_cast<int32_t>(GetNumber(field, key.eEnc)));
      break;
    case CfgEnc::ByteList:
      area.SetConfigData(slot, field, key.byCount);
      break;
    case CfgEnc::Mask:
      // Masks are always 8 bytes, the length of the alarm and channel masks.
      area.SetConfigData(slot, field, 8);
      break;
    case CfgEnc::Text:
      // Published at the slot's width, wSlot, which can be smaller than the record field, as with
      // the 12-byte file names.
      area.SetConfigString(slot, reinterpret_cast<const char*>(field), key.wSlot);
      break;
    case CfgEnc::Float: {
      float value;
      std::memcpy(&value, field, sizeof value);
      area.SetConfigFloat(slot, value);
      break;
    }
    case CfgEnc::Date:
    case CfgEnc::DateOrEmpty: {
      char text[CFG_DATE_TEXT_LEN] = "";
      const uint32_t seconds = GetNumber(field, key.eEnc);
      // A DateOrEmpty of 0 publishes as an empty text; a Date of 0 is formatted like any other
      // value.
      if (seconds != 0 || key.eEnc == CfgEnc::Date) FormatConfigDate(seconds, text);
      area.SetConfigString(slot, text, CFG_DATE_TEXT_LEN);
      break;
    }
  }
}

void FetchKey(CConfigData& area, const tstCfgBlock& block, const tstCfgKey& key, uint8_t* field) {
  const int32_t slot = SlotOf(block, key);
  switch (key.eEnc) {
    case CfgEnc::U8:
      area.GetConfigByte(slot, field);
      break;
    case CfgEnc::U16: {
      uint16_t value = 0;
      area.GetConfigWord(slot, &value);
      PutNumber(field, key.eEnc, value);
      break;
    }
    case CfgEnc::U32: {
      uint32_t value = 0;
      area.GetConfigLong(slot, &value);
      PutNumber(field, key.eEnc, value);
      break;
    }
    case CfgEnc::ByteList:
      area.GetConfigData(slot, field, key.byCount);
      break;
    case CfgEnc::Mask:
      area.GetConfigData(slot, field, 8);
      break;
    case CfgEnc::Text: {
      char text[kTextLen + 1];
      // Reads at most kTextLen bytes into a buffer with room for the terminator, then cuts to the
      // field width.
      area.GetConfigString(slot, text, key.wSlot < kTextLen ? key.wSlot : kTextLen);
      CopyTextField(reinterpret_cast<char*>(field), key.wWidth, text);
      break;
    }
    case CfgEnc::Float: {
      float value = 0;
      area.GetConfigFloat(slot, &value);
      std::memcpy(field, &value, sizeof value);
      break;
    }
    case CfgEnc::Date:
    case CfgEnc::DateOrEmpty: {
      // An invalid date text fetches as 0.
      char text[CFG_DATE_TEXT_LEN + 1];
      area.GetConfigString(slot, text, CFG_DATE_TEXT_LEN);
      uint32_t seconds = 0;
      // A text that does not parse gives 0, whatever ParseConfigDate left in seconds.
      if (!ParseConfigDate(text, &seconds)) seconds = 0;
      PutNumber(field, key.eEnc, seconds);
      break;
    }
  }
}

bool StoreKey(ListStruct* ini, const tstCfgBlock& block, const tstCfgKey& key, const uint8_t* field) {
  const char* section = SectionOf(block, key);
  char name[kNameLen];
  switch (key.eEnc) {
    case CfgEnc::ByteList: {
      bool ok = true;
      for (int i = 0; i < key.byCount; ++i) {
        CfgKeyName(key, i, name, sizeof name);
        // Each byte is written even after an earlier failure, since ok is tested last.
        ok = StoreCfgNumber(ini, section, name, field[i]) && ok;
      }
      return ok;
    }
    case CfgEnc::Mask:
      return StoreCfgMask(ini, section, key.szKey, field);
    case CfgEnc::Text:
      return StoreCfgText(ini, section, key.szKey, reinterpret_cast<const char*>(field));
    case CfgEnc::Float: {
      float value;
      std::memcpy(&value, field, sizeof value);
      char text[64];
      std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
      // Written with six decimals, so 8.5 is stored as "8.500000".
      return ini != nullptr && UpdateIniFile(ini, section, key.szKey, text);
    }
    default:
      // Numbers are stored as unsigned decimal: a 16-bit field holding -1 is written as 65535.
      return StoreCfgNumber(ini, section, key.szKey, GetNumber(field, key.eEnc));
  }
}

template <typename Fn>
void ForEachSlotKey(const tstCfgBlock& block, Fn fn) {
  for (size_t i = 0; i < block.nKeys; ++i) {
    // Keys without an area slot are left out of publish, fetch and store.
    if (block.pstKeys[i].lOffset != CFG_NO_SLOT) fn(block.pstKeys[i]);
  }
}

}  // namespace

void CfgKeyName(const tstCfgKey& key, int index, char* name, size_t size) {
  if (key.eEnc == CfgEnc::ByteList) {
    // ByteList key names are format strings taking the 1-based index, so index 0 fills in 1.
    std::snprintf(name, size, key.szKey, index + 1);
  } else {
    std::snprintf(name, size, "%s", key.szKey);
  }
}

int64_t CfgDefaultNumber(const tstCfgKey& key) { return DecodeNumber(key.szDefault); }

// Loads every key, those without a slot included.
void LoadCfgBlock(const ListStruct* ini, const tstCfgBlock& block, void* record) {
  for (size_t i = 0; i < block.nKeys; ++i) {
    LoadKey(ini, block, block.pstKeys[i], FieldOf(block, block.pstKeys[i], record));
  }
}

void PublishCfgBlock(CConfigData& area, const tstCfgBlock& block, const void* record) {
  ForEachSlotKey(block, [&](const tstCfgKey& key) { PublishKey(area, block, key, FieldOf(block, key, record)); });
}

void FetchCfgBlock(CConfigData& area, const tstCfgBlock& block, void* record) {
  ForEachSlotKey(block, [&](const tstCfgKey& key) { FetchKey(area, block, key, FieldOf(block, key, record)); });
}

// CFG_CUSTOM_SAVE keys are left to their own code; each other key is tried even after a failure,
// and false reports any failure.
bool StoreCfgBlock(ListStruct* ini, const tstCfgBlock& block, const void* record) {
  if (ini == nullptr) return false;
  bool ok = true;
  ForEachSlotKey(block, [&](const tstCfgKey& key) {
    if ((key.byFlags & CFG_CUSTOM_SAVE) == 0) ok = StoreKey(ini, block, key, FieldOf(block, key, record)) && ok;
  });
  return ok;
}

// Writes the default text of every key, those without a slot included, one name per ByteList
// entry; results are not checked.
void StoreCfgDefaults(ListStruct* ini, const tstCfgBlock& block) {
  for (size_t k = 0; k < block.nKeys; ++k) {
    const tstCfgKey& key = block.pstKeys[k];
    for (int i = 0; i < key.byCount; ++i) {
      char name[kNameLen];
      CfgKeyName(key, i, name, sizeof name);
      UpdateIniFile(ini, SectionOf(block, key), name, key.szDefault);
    }
  }
}

bool StoreCfgNumber(ListStruct* ini, const char* section, const char* key, uint32_t value) {
  if (ini == nullptr) return false;
  // 16 bytes hold the 10 digits of the largest 32-bit value.
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIu32, value);
  return UpdateIniFile(ini, section, key, text);
}

bool StoreCfgText(ListStruct* ini, const char* section, const char* key, const char* text) {
  // A text with a line break is logged and not written, and the store reports failure.
  if (!IsSingleLineText(text)) {
    PrintLogMsgF(LOG_TYPE_ERROR, "StoreTextToFile: refused %s/%s", section, key);
    return false;
  }
  return ini != nullptr && UpdateIniFile(ini, section, key, text);
}

bool StoreCfgMask(ListStruct* ini, const char* section, const char* key, const uint8_t* mask) {
  if (ini == nullptr) return false;
  char text[CFG_MASK_TEXT_LEN + 1];
  EncodeMask(mask, text, sizeof text);
  return UpdateIniFile(ini, section, key, text);
}

// The record is zeroed first so bytes no key covers stay 0; the whole group is read under one read
// lock.
void LoadCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size) {
  std::memset(record, 0, size);
  CConfigReadLock lock;
  const ListStruct* ini = ConfigIni();
  for (size_t b = 0; b < group.nBlocks; ++b) LoadCfgBlock(ini, group.pstBlocks[b], record);
}

void PublishCfgGroup(const tstCfgGroupSchema& group, const void* record) {
  if (poConfigData == nullptr) return;
  // Every control group of the schema gets the same uptime stamp.
  const uint32_t uptime = static_cast<uint32_t>(GetSysUptime());
  for (const tstConfigGroup* control : group.apstControl) {
    if (control != nullptr) MarkGroupPublished(*poConfigData, *control, uptime);
  }
  for (size_t b = 0; b < group.nBlocks; ++b) PublishCfgBlock(*poConfigData, group.pstBlocks[b], record);
}

bool FetchCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size) {
  std::memset(record, 0, size);
  // Without the area the record stays zeroed and false is returned.
  if (poConfigData == nullptr) return false;
  for (size_t b = 0; b < group.nBlocks; ++b) FetchCfgBlock(*poConfigData, group.pstBlocks[b], record);
  return true;
}

void StoreCfgGroup(CConfigEdit& edit, const tstCfgGroupSchema& group, const void* record) {
  for (size_t b = 0; b < group.nBlocks; ++b) {
    // A failing block marks the edit as not stored, yet later blocks are still written.
    if (!StoreCfgBlock(edit.Ini(), group.pstBlocks[b], record)) edit.NotStored();
  }
}

// The group is written within one edit, and Commit gives the result.
CfgSave StoreCfgGroup(const tstCfgGroupSchema& group, const void* record) {
  CConfigEdit edit;
  StoreCfgGroup(edit, group, record);
  return edit.Commit();
}

CfgSave SaveCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size) {
  // Failed when the area is missing; otherwise the result of the store.
  if (!FetchCfgGroup(group, record, size)) return CfgSave::Failed;
  return StoreCfgGroup(group, record);
}
