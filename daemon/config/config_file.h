// The configuration ini: the device's configuration file, loaded once and
// kept in memory for the whole run of the daemon, with the helpers that store
// single values into it.
//
// The ini has no lock: it is changed and saved by the configuration thread
// (and by StoreLockState in the switching thread) and only read by others.
#pragma once

#include <cstdint>

#include "src/filehand/list.h"

// The file of each variant, chosen by bit 0x4 of lProdORBFeatureSet.
constexpr const char* ORB_CONFIG_FILE = "/etc/orb7710.conf";
constexpr const char* LYR_CONFIG_FILE = "/etc/lyr7710.conf";

const char* ConfigFileName();

// Loads the variant's file into the configuration ini (replacing one that is
// open). 0, or -1 when the file cannot be loaded.
int OpenConfigFile();
// Disposes the configuration ini.
void CloseConfigFile();
// The configuration ini, null while none is open.
ListStruct* ConfigIni();

// The stored text of a key, or null.
const char* ReadConfigFile(const char* section, const char* key);
// Writes the whole configuration ini to the variant's file. False when no
// ini is open or the file cannot be written.
bool SaveIniFileAccordingDeviceType();

// Store one value into the configuration ini without writing the file.
void StoreByteToFile(const char* section, const char* key, uint8_t value);   // "%u"
void StoreWordToFile(const char* section, const char* key, uint16_t value);  // "%u"
void StoreLongToFile(const char* section, const char* key, uint32_t value);  // "%lu"
// Stores a text; a text with a line break or other control character would
// add a line to the file and is refused (logged, old value kept): false.
bool StoreTextToFile(const char* section, const char* key, const char* text);

// Eight bytes in the mask encoding.
void StoreAlarmMask(const uint8_t* bytes, const char* section, const char* key);
void StoreChannelState(const uint8_t* bytes, const char* section, const char* key);
// A mask; all bytes 0xff (alarm masks) or 0 (channel sets) when the key is
// missing or malformed.
void ReadAlarmMask(uint8_t* bytes, const char* section, const char* key);
void ReadChannelState(uint8_t* bytes, const char* section, const char* key);
