// Version records of the software components: reading the record of a
// program file, module or raw image, and the texts shown for a record.
#pragma once

#include <cstddef>
#include <cstdio>

#include "daemon/core/krversion_record.h"

// The program's own record, in its ".krversion" section (generated when the
// program is built, see cmake/krversion_record.cpp.in).
extern const tstKRVersion stOwnKRVersion;
extern const tstKRVersion* pstKRVersion;

// Reads the index-th version record of a file into record (256 bytes).
// ELF objects (32 and 64 bit, either byte order) and "ar" archives of ELF
// objects are searched for their ".krversion" section; anything else is
// scanned for the record's magic. True when a record was copied.
bool read_krversion(FILE* stream, void* record, int index);

// Length of a version text in the Shared data area.
constexpr size_t kVersionTextLen = 60;

// "V<version> SWNbr <software number> Date <date>" of a record, in fixed
// widths; "no info" for a missing record. text gets at most size bytes,
// terminated.
void FormatKRVersionText(const tstKRVersion* record, char* text, size_t size);

// The three lines of the start banner that come from a record: software
// number, version and date.
void PrintKRVersionBanner(FILE* out, const tstKRVersion* record);
