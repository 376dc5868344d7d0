// The offset file "/ram/dataofs": every OFS_ name with its offset, read by
// the SNMP agent to bind the objects of its MIB files to slots by name.
#pragma once

#include <cstdint>

constexpr const char* DATA_OFFSET_FILE = "/ram/dataofs";

// Bits of the device state word (OFS_ORB_STATE) whose changes the SNMP
// agent's status notification reports; the last line of the offset file.
constexpr int32_t ORB_STATE_NOTIFICATION_MASK = 0x03071B07;

// Rewrites the offset file: one line "<name> <offset in decimal>" per slot in
// layout order, then the line of the notification mask. Returns 0, or -1
// with a message on standard error.
int PrintDataOffset();
