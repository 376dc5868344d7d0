// The schema engine: every group of the configuration file is described by
// tables of keys, each key bound to its section, its field in the group's
// record, its slot in the Shared data area, its encoding and its default.
// Four moves cover the life of a value:
//
//   load     file   -> record   (defaults and corrections)
//   publish  record -> area
//   fetch    area   -> record
//   store    record -> file     (a save is fetch + store + write)
//
// The corrections that tie several keys together are made by the groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "daemon/config/config_file.h"
#include "src/filehand/list.h"

class CConfigData;
struct tstConfigGroup;

enum class CfgEnc : uint8_t {
  U8,           // decimal byte ("%u")
  U16,          // decimal 16-bit word ("%u")
  U32,          // decimal 32-bit value ("%lu"), signed fields included
  ByteList,     // numbered keys (name with "%02i", from 1) of decimal bytes
  Text,         // verbatim, cut to the field
  Mask,         // eight bytes "%x %x %x %x %x %x %x %x"
  Float,        // "%f"
  Date,         // Unix seconds in the file, date text in the area
  DateOrEmpty,  // as Date, but 0 is published as the empty text
};

// Correction of a number after reading (compared on the value cut to its field).
enum class CfgFix : uint8_t {
  None,
  Max,      // values above the argument read as the argument
  Alias,    // the argument reads as the default
  Floor10,  // cut down to a multiple of 10
};

// Flags.
constexpr uint8_t CFG_EMPTY_IS_DEFAULT = 0x1;  // an empty text reads as the default
constexpr uint8_t CFG_CUSTOM_SAVE = 0x2;       // the group saves the key itself

constexpr int32_t CFG_NO_SLOT = -1;  // read from the file only, not published

struct tstCfgKey {
  uint8_t bySection;    // index into the block's sections
  const char* szKey;    // key as written (a "%02i" format for ByteList)
  CfgEnc eEnc;
  uint8_t byCount;      // ByteList: number of keys; 1 otherwise
  uint16_t wWidth;      // Text: field bytes including the NUL
  uint16_t wSlot;       // Text: bytes of the area slot
  uint32_t lField;      // byte offset of the field in the record
  int32_t lOffset;      // slot in the Shared data area, or CFG_NO_SLOT
  const char* szDefault;  // the value of a missing key, as file text
  CfgFix eFix;
  uint32_t lFixArg;
  uint8_t byFlags;
};

constexpr size_t CFG_MAX_SECTIONS = 3;

// A key table bound to its sections and to one place in area and record
// (the second clock line, the third NTP server ...).
struct tstCfgBlock {
  const tstCfgKey* pstKeys;
  size_t nKeys;
  const char* aszSections[CFG_MAX_SECTIONS];
  int32_t lAreaDelta;     // added to every slot offset
  uint32_t lRecordDelta;  // added to every field offset
};

void LoadCfgBlock(const ListStruct* ini, const tstCfgBlock& block, void* record);
void PublishCfgBlock(CConfigData& area, const tstCfgBlock& block, const void* record);
void FetchCfgBlock(CConfigData& area, const tstCfgBlock& block, void* record);
// Keys without a slot and keys saved by their group are left alone. False
// when a value was not stored (refused text, no ini, memory).
bool StoreCfgBlock(ListStruct* ini, const tstCfgBlock& block, const void* record);
// Every key of the block with its default (the factory configuration).
void StoreCfgDefaults(ListStruct* ini, const tstCfgBlock& block);

// The key name of list entry `index` (0-based) of a key.
void CfgKeyName(const tstCfgKey& key, int index, char* name, size_t size);
// The value a missing key reads as, decoded like a file value.
int64_t CfgDefaultNumber(const tstCfgKey& key);

// Storing single values into an ini (see config_file.h for the
// configuration ini). False when the value was not stored: no ini, out of
// memory, or a text with control characters (refused and logged).
bool StoreCfgNumber(ListStruct* ini, const char* section, const char* key, uint32_t value);
bool StoreCfgText(ListStruct* ini, const char* section, const char* key, const char* text);
bool StoreCfgMask(ListStruct* ini, const char* section, const char* key, const uint8_t* mask);

// A configuration group: its blocks, the control slots its publication
// marks, and its publish and save operations.
struct tstCfgGroupSchema {
  const char* szName;
  const tstConfigGroup* apstControl[3];  // unused entries null
  const tstCfgBlock* pstBlocks;
  size_t nBlocks;
  void (*pfnFill)();
  CfgSave (*pfnSave)();
};

// Clears the record and loads every block from the configuration ini (under
// its read lock).
void LoadCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size);
// Marks the group's control slots published and publishes every block.
void PublishCfgGroup(const tstCfgGroupSchema& group, const void* record);
// Fetches every block from the area into a cleared record; false when the
// process has no Shared data area.
bool FetchCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size);
// Stores every block into the edit's copy of the configuration ini; a value
// not stored is noted in the edit.
void StoreCfgGroup(CConfigEdit& edit, const tstCfgGroupSchema& group, const void* record);
// Stores every block into the configuration ini and writes the file.
CfgSave StoreCfgGroup(const tstCfgGroupSchema& group, const void* record);
// The whole save of a group: fetches it from the area, stores and writes it.
// Failed when the process has no Shared data area.
CfgSave SaveCfgGroup(const tstCfgGroupSchema& group, void* record, size_t size);

// Field offset of a record member, checked at compile time against the
// width (and for floats the type) that the encoding needs.
template <size_t Actual, size_t Wanted>
constexpr uint32_t CfgCheckedOffset(size_t offset) {
  static_assert(Actual == Wanted, "record field does not match the key's encoding");
  return static_cast<uint32_t>(offset);
}
#define CFG_FIELD(Rec, member, bytes) \
  CfgCheckedOffset<sizeof(static_cast<Rec*>(nullptr)->member), (bytes)>(offsetof(Rec, member))
#define CFG_WIDTH(member) static_cast<uint16_t>(sizeof(static_cast<CFG_REC*>(nullptr)->member))

// Table rows; CFG_REC names the record type of the table being written.
#define CFG_U8(sec, key, member, ofs, def) \
  {sec, key, CfgEnc::U8, 1, 0, 0, CFG_FIELD(CFG_REC, member, 1), ofs, def, CfgFix::None, 0, 0}
#define CFG_U8_FIX(sec, key, member, ofs, def, fix, arg) \
  {sec, key, CfgEnc::U8, 1, 0, 0, CFG_FIELD(CFG_REC, member, 1), ofs, def, CfgFix::fix, arg, 0}
#define CFG_U16(sec, key, member, ofs, def) \
  {sec, key, CfgEnc::U16, 1, 0, 0, CFG_FIELD(CFG_REC, member, 2), ofs, def, CfgFix::None, 0, 0}
#define CFG_U16_FIX(sec, key, member, ofs, def, fix, arg) \
  {sec, key, CfgEnc::U16, 1, 0, 0, CFG_FIELD(CFG_REC, member, 2), ofs, def, CfgFix::fix, arg, 0}
#define CFG_U32(sec, key, member, ofs, def) \
  {sec, key, CfgEnc::U32, 1, 0, 0, CFG_FIELD(CFG_REC, member, 4), ofs, def, CfgFix::None, 0, 0}
#define CFG_U32_FIX(sec, key, member, ofs, def, fix, arg) \
  {sec, key, CfgEnc::U32, 1, 0, 0, CFG_FIELD(CFG_REC, member, 4), ofs, def, CfgFix::fix, arg, 0}
#define CFG_LIST(sec, key, member, count, ofs, def)                                          \
  {sec, key, CfgEnc::ByteList, count, 0, 0, CFG_FIELD(CFG_REC, member, count), ofs, def, \
   CfgFix::None, 0, 0}
// A text whose area slot is as wide as its field.
#define CFG_TEXT(sec, key, member, ofs, def)                                               \
  {sec, key, CfgEnc::Text, 1, CFG_WIDTH(member), CFG_WIDTH(member),                      \
   static_cast<uint32_t>(offsetof(CFG_REC, member)), ofs, def, CfgFix::None, 0, 0}
// A text with its own slot width and flags.
#define CFG_TEXT_EX(sec, key, member, ofs, slot, def, flags)                      \
  {sec, key, CfgEnc::Text, 1, CFG_WIDTH(member), slot,                          \
   static_cast<uint32_t>(offsetof(CFG_REC, member)), ofs, def, CfgFix::None, 0, flags}
#define CFG_MASK(sec, key, member, ofs, def) \
  {sec, key, CfgEnc::Mask, 1, 0, 0, CFG_FIELD(CFG_REC, member, 8), ofs, def, CfgFix::None, 0, 0}
#define CFG_FLOAT(sec, key, member, ofs, def)                                                 \
  {sec, key, CfgEnc::Float, 1, 0, 0,                                                        \
   CfgCheckedOffset<std::is_same<decltype(CFG_REC::member), float>::value, true>(          \
       offsetof(CFG_REC, member)),                                                          \
   ofs, def, CfgFix::None, 0, 0}
#define CFG_DATE(sec, key, member, ofs, enc) \
  {sec, key, CfgEnc::enc, 1, 0, 0, CFG_FIELD(CFG_REC, member, 4), ofs, "0", CfgFix::None, 0, CFG_CUSTOM_SAVE}

// Default texts of the masks.
constexpr const char* CFG_MASK_ALL = "ff ff ff ff ff ff ff ff";
constexpr const char* CFG_MASK_NONE = "0 0 0 0 0 0 0 0";

template <typename T, size_t N>
constexpr size_t CfgCount(const T (&)[N]) {
  return N;
}
