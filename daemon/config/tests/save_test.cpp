// Saving groups from the Shared data area into the configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "daemon/config/tests/config_fixture.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace cfgtest {
namespace {

using SaveTest = ConfigTest;

// A slot's bytes as a group's key wrote them into the area.
struct Slot {
  // key is the schema entry's section and key name joined by "/", and it only labels a failing
  // expectation. offset already includes the block's lAreaDelta, so it addresses the area
  // directly. bytes holds exactly length bytes read back from there.
  std::string key;
  int32_t offset;
  int32_t length;
  std::string bytes;
};

// Text date in the "hh:mm:ss dd.mm.yy" form used by the leap-second test. It is valid and still to
// come, so a save keeps it; every Date and DateOrEmpty key gets this same text.
constexpr const char* kFutureDate = "00:00:00 01.01.35";

// Writes a distinct value that survives the key's corrections into the
// key's slot(s) and returns what the area then holds.
Slot WriteTestValue(CConfigData& area, const tstCfgBlock& block, const tstCfgKey& key, int serial) {
  const int32_t offset = key.lOffset + block.lAreaDelta;
  int32_t length = 0;
  // Same "section/key" naming as the schema test, so a failure message points at the key in the
  // file.
  const std::string name = std::string(block.aszSections[key.bySection]) + "/" + key.szKey;
  switch (key.eEnc) {
    case CfgEnc::U8: {
      // Minpoll below Maxpoll, strata up to 16, no alias values (4, 255).
      uint8_t value = static_cast<uint8_t>(5 + serial % 11);
      // serial % 11 gives 0..10, so other U8 keys get 5..15 (serial 7 gives 12). Maxpoll gets 16,
      // which stays above each of them.
      if (std::strcmp(key.szKey, "Maxpoll") == 0) value = 16;
      area.SetConfigByte(offset, value);
      length = 1;
      break;
    }
    case CfgEnc::U16:
      // serial 3 gives 130.
      area.SetConfigWord(offset, static_cast<uint16_t>(100 + 10 * serial));  // multiples of 10
      length = 2;
      break;
    case CfgEnc::U32: {
      // serial 2 gives 100014. The two keys below get fixed negative values instead, and the round
      // trip must reproduce them byte for byte.
      int32_t value = 100000 + 7 * serial;
      if (std::strcmp(key.szKey, "SourceOffset_s") == 0) value = -5;
      if (std::strcmp(key.szKey, "DCF_OutCorrection") == 0) value = -250;
      area.SetConfigLong(offset, value);
      length = 4;
      break;
    }
    case CfgEnc::ByteList:
    case CfgEnc::Mask: {
      // A Mask is always 8 bytes, while a ByteList takes the key's own count. With serial 4 and
      // count 3 the bytes are 4, 7 and 10.
      length = key.eEnc == CfgEnc::Mask ? 8 : key.byCount;
      std::vector<uint8_t> bytes;
      for (int i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(serial + 3 * i));
      area.SetConfigData(offset, bytes.data(), length);
      break;
    }
    case CfgEnc::Text: {
      // As long as field and slot allow.
      const size_t chars = std::min<size_t>(key.wWidth - 1u, key.wSlot);
      std::string text = "t" + std::to_string(serial) + "-";
      text.resize(chars, 'x');
      area.SetConfigString(offset, text.c_str(), key.wSlot);
      length = key.wSlot;
      break;
    }
    case CfgEnc::Float:
      // The fraction .25 is exact in a float, so the bytes after the reload can be compared
      // exactly.
      area.SetConfigFloat(offset, static_cast<float>(serial) + 0.25f);
      length = 4;
      break;
    case CfgEnc::Date:
    case CfgEnc::DateOrEmpty:
      area.SetConfigString(offset, kFutureDate, CFG_DATE_TEXT_LEN);
      length = CFG_DATE_TEXT_LEN;
      break;
  }
  // The bytes are read back from the area rather than built from the value written, so the
  // comparison after the reload uses what the setters actually stored, padding included.
  std::string bytes(static_cast<size_t>(length), '\0');
  area.GetConfigData(offset, &bytes[0], length);
  return {name, offset, length, bytes};
}

// Writes a distinct value into every key that has a slot, saves all groups, and wipes the area. It
// then reloads the file and refills the area, and each slot must come back byte for byte.
TEST_F(SaveTest, EveryGroupSavesTheAreaAndPublishesTheSameAgain) {
  LoadConfig("");
  FillConfigData();
  size_t count = 0;
  const tstCfgGroupSchema* const* groups = ConfigSchema(&count);
  std::vector<Slot> slots;
  int serial = 0;
  for (size_t g = 0; g < count; ++g) {
    for (size_t b = 0; b < groups[g]->nBlocks; ++b) {
      const tstCfgBlock& block = groups[g]->pstBlocks[b];
      for (size_t k = 0; k < block.nKeys; ++k) {
        // CFG_NO_SLOT keys live only in the file and have no area bytes to check.
        if (block.pstKeys[k].lOffset == CFG_NO_SLOT) continue;
        slots.push_back(WriteTestValue(Area(), block, block.pstKeys[k], ++serial));
      }
    }
  }
  // The saves run only after every value is written, so each group saves the complete area.
  for (size_t g = 0; g < count; ++g) groups[g]->pfnSave();

  std::vector<uint8_t> zero(SHM_DATA_SIZE, 0);
  // With the whole area zeroed, any value found after the refill can only have come from the saved
  // file.
  Area().SetConfigData(0, zero.data(), SHM_DATA_SIZE);
  ReloadConfig();
  FillConfigData();
  // Guards against a schema walk that silently visits only a few keys.
  EXPECT_GT(slots.size(), 200u);
  for (const Slot& slot : slots) EXPECT_EQ(Bytes(slot.offset, slot.length), slot.bytes) << slot.key;
}

// Keys and sections the schema does not know survive a save, but comment lines do not. Names come
// out lower case, and the general save also writes an [alarm] section from the area.
TEST_F(SaveTest, SaveKeepsForeignKeysButNotComments) {
  LoadConfig("# installed 2024\n[GENERAL]\nLanguage=1\nVendorNote=keep me\n[EXTRA]\nA=b\n");
  FillGenConfigData();
  Area().SetConfigByte(OFS_GEN_LANG, 0);
  SaveGenConfig();
  const std::string text = ConfigText();
  EXPECT_EQ(text.find("# installed"), std::string::npos);
  EXPECT_NE(text.find("[general]\nlanguage=0\nvendornote=keep me\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[extra]\na=b\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[alarm]\nrelaymask=ff ff ff ff ff ff ff ff\nalarminput=0\n"), std::string::npos) << text;
}

TEST_F(SaveTest, OldLineSectionsAreReadOnceAndStayInTheFile) {
  LoadConfig("[LINE]\nLine_Type=1\nLine_Mode=3\n[KARULINE]\nKRL_Switch=1\n[IMP_LINE]\nIMP_Pulse=500\n");
  FillLineConfigData(1);
  EXPECT_EQ(Byte(OFS_LINE1_MODE), 3);
  Area().SetConfigByte(OFS_LINE1_MODE, 4);
  SaveLineConfig(1);
  const std::string text = ConfigText();
  EXPECT_NE(text.find("[line]\nline_type=1\nline_mode=3\n"), std::string::npos) << text;
  // The save writes the numbered sections and leaves the old ones unchanged beside them.
  EXPECT_NE(text.find("[line_1]\nline_type=1\nline_mode=4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[karuline_1]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("imp_pulse=500\n"), std::string::npos) << text;
  ReloadConfig();
  tstLineConfig line;
  GetLineConfig(&line, 1);
  // After the reload [line_1] is found first, so the old [line] value 3 is no longer read.
  EXPECT_EQ(line.byLineMode, 4) << "LINE_1 now has a type";
  EXPECT_EQ(line.byKRLSwitch, 1);
}

TEST_F(SaveTest, TextsWithLineBreaksAreRefused) {
  LoadConfig("[SNMP]\nLocation=Hall 1\n[NETWORK]\nHostname=clock\n");
  FillSNMPConfigData();
  FillNWConfigData();
  // Written verbatim, the line break would turn the rest into a SnmpMode key of its own.
  Area().SetConfigString(OFS_SNMP_LOCATION, "Hall 2\nSnmpMode=1", 40);
  Area().SetConfigString(OFS_SNMP_CONTACT, "ops", 40);
  Area().SetConfigString(OFS_NW_HOSTNAME, "cl\rock", 12);
  SaveSNMPConfig();
  SaveNWConfig();
  const std::string text = ConfigText();
  // A refused text leaves the file's previous value in place, and a log line names the section and
  // key.
  EXPECT_NE(text.find("location=Hall 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("contact=ops\n"), std::string::npos) << "the other keys are saved";
  EXPECT_NE(text.find("hostname=clock\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hall 2"), std::string::npos) << text;
  const std::string log = ReadFile("/var/log/orb.log");
  EXPECT_NE(log.find("StoreTextToFile: refused SNMP/Location"), std::string::npos) << log;
  EXPECT_NE(log.find("StoreTextToFile: refused NETWORK/Hostname"), std::string::npos) << log;
}

TEST_F(SaveTest, TextsFillingTheirSlotAreCutToTheField) {
  LoadConfig("");
  FillNWConfigData();
  FillSerial1ConfigData();
  // The slot is filled to its end with no NUL. The hostname comes out as 11 characters, while the
  // 12-character telefile comes out whole, so the cut depends on each key's field width.
  Area().SetConfigData(OFS_NW_HOSTNAME, "abcdefghijkl", 12);         // 12 bytes, no NUL
  Area().SetConfigData(OFS_SERIAL1_TELEFILE, "TELEGRAM1234", 12);  // a name of 12 characters
  SaveNWConfig();
  SaveSerial1Config();
  const std::string text = ConfigText();
  EXPECT_NE(text.find("hostname=abcdefghijk\n"), std::string::npos) << text;
  EXPECT_NE(text.find("telefile=TELEGRAM1234\n"), std::string::npos) << text;
}

TEST_F(SaveTest, LeapSecondIsKeptOnlyForAValidDateToCome) {
  struct Case {
    const char* date;
    const char* mode;
    const char* fileDate;
  };
  // Only a valid date still to come keeps mode 1. 2051222400 is the UTC epoch second of 01.01.35
  // 00:00:00. Otherwise mode 0 is saved and LeapDate keeps the file's 1000.
  const Case cases[] = {
      {"23:59:60 30.06.35", "0", "1000"},  // invalid: second 60
      {"00:00:00 01.01.35", "1", "2051222400"},
      {"00:00:00 01.07.15", "0", "1000"},  // in the past
      {"", "0", "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    // Reloading per case makes each case start from LeapDate=1000.
    LoadConfig("[TIMESOURCE]\nLeapMode=2\nLeapDate=1000\n");
    FillTimeConfigData();
    Area().SetConfigByte(OFS_TIME_LEAP_SEC_MODE, 1);
    Area().SetConfigString(OFS_TIME_LEAP_SEC_DATE, c.date, 20);
    SaveTimeConfig();
    EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "LeapMode"), c.mode);
    EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "LeapDate"), c.fileDate);
  }
}

TEST_F(SaveTest, LineTimeIsCutToTheClockStep) {
  struct Case {
    uint8_t function;
    const char* text;
    const char* saved;
  };
  // 12:34:56 02.07.24 UTC is 1719923696. Function 2 keeps it, 0 cuts the seconds to ...640, 1 cuts
  // 56 s to 30 (...670) and 3 cuts it to 48 (...688). Text that is no date saves 0.
  const Case cases[] = {
      {1, "12:34:56 02.07.24", "1719923670"},
      {2, "12:34:56 02.07.24", "1719923696"},
      {3, "12:34:56 02.07.24", "1719923688"},
      {4, "12:34:56 02.07.24", "1719923693"},
      {0, "12:34:56 02.07.24", "1719923640"},
      {2, "no date", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    LoadConfig("[LINE_2]\nLine_Mode=1\n");
    FillLineConfigData(2);
    Area().SetConfigByte(OFS_IMP2_CLOCKFUNCTION, c.function);
    Area().SetConfigString(OFS_IMP2_LINE_TIME, c.text, 20);
    // Mode 9 sits only in the area, which proves that SaveLineTimeToConfig writes nothing but the
    // line time.
    Area().SetConfigByte(OFS_LINE2_MODE, 9);
    SaveLineTimeToConfig(2);
    EXPECT_STREQ(ReadConfigFile("IMP_LINE_2", "IMP_LineTime"), c.saved);
    ReloadConfig();
    EXPECT_STREQ(ReadConfigFile("LINE_2", "Line_Mode"), "1") << "only the line time is saved";
    EXPECT_STREQ(ReadConfigFile("IMP_LINE_2", "IMP_LineTime"), c.saved) << "written at once";
    // A full line save then writes mode 9 and keeps the line time just stored.
    SaveLineConfig(2);
    EXPECT_STREQ(ReadConfigFile("IMP_LINE_2", "IMP_LineTime"), c.saved);
    EXPECT_STREQ(ReadConfigFile("LINE_2", "Line_Mode"), "9");
  }
}

TEST_F(SaveTest, LockStateIsWrittenAtOnce) {
  LoadConfig("[SWITCH]\nProgFile=A.PRG\n");
  tstSwitchConfig sw;
  GetSwitchConfig(&sw);
  sw.abyLockState[0] = 0x81;
  sw.abyInitChannelState[7] = 0x10;
  StoreLockState(&sw);
  const std::string text = ConfigText();
  // Each byte is written in hex without leading zeros, and the file is written by the store
  // itself.
  EXPECT_NE(text.find("lockstate=81 0 0 0 0 0 0 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("initchannelstate=0 0 0 0 0 0 0 10\n"), std::string::npos) << text;
  // A save of the group from the area leaves the channel sets alone.
  FillSwitchConfigData();
  SaveSwitchConfig();
  ReloadConfig();
  GetSwitchConfig(&sw);
  EXPECT_EQ(sw.abyLockState[0], 0x81);
  EXPECT_STREQ(sw.szProgFile, "A.PRG");
}

// The store helpers change only the loaded configuration. Numbers are unsigned decimal, and text
// keeps its spaces and '='. Text with a line break returns false and adds no key. Lower-case
// lookups find the upper-case names.
TEST_F(SaveTest, StoreHelpersFormatValues) {
  LoadConfig("");
  StoreByteToFile("TEST", "Byte", 255);
  StoreWordToFile("TEST", "Word", 65535);
  StoreLongToFile("TEST", "Long", 0xffffffffu);
  EXPECT_TRUE(StoreTextToFile("TEST", "Text", " a=b "));
  EXPECT_FALSE(StoreTextToFile("TEST", "Bad", "a\nb"));
  const uint8_t mask[8] = {1, 0, 0xff, 0, 0, 0, 0, 0x0f};
  StoreAlarmMask(mask, "TEST", "Mask");
  EXPECT_STREQ(ReadConfigFile("test", "byte"), "255");
  EXPECT_STREQ(ReadConfigFile("test", "word"), "65535");
  EXPECT_STREQ(ReadConfigFile("test", "long"), "4294967295");
  EXPECT_STREQ(ReadConfigFile("test", "text"), " a=b ");
  EXPECT_EQ(ReadConfigFile("test", "bad"), nullptr);
  EXPECT_STREQ(ReadConfigFile("test", "mask"), "1 0 ff 0 0 0 0 f");
  EXPECT_EQ(ConfigText(), "") << "the file is written only by a save";
}

}  // namespace
}  // namespace cfgtest
