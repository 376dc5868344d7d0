// The groups of the configuration file schema, each with its key tables.
#pragma once

#include <cstddef>

#include "daemon/config/config_table.h"

extern const tstCfgGroupSchema stCfgTIME;
extern const tstCfgGroupSchema stCfgDCF;
extern const tstCfgGroupSchema stCfgSERIAL1;
extern const tstCfgGroupSchema stCfgSERIAL2;
extern const tstCfgGroupSchema stCfgLINE1;
extern const tstCfgGroupSchema stCfgLINE2;
extern const tstCfgGroupSchema stCfgDCF1;
extern const tstCfgGroupSchema stCfgSINEC;
extern const tstCfgGroupSchema stCfgTZSERVER;
extern const tstCfgGroupSchema stCfgSWITCH;
extern const tstCfgGroupSchema stCfgRED;
extern const tstCfgGroupSchema stCfgGEN;
extern const tstCfgGroupSchema stCfgMAIL;
extern const tstCfgGroupSchema stCfgSNMP;
extern const tstCfgGroupSchema stCfgNTP;
extern const tstCfgGroupSchema stCfgNW;
extern const tstCfgGroupSchema stCfgSERVICE;

// Every group, in the order FillConfigData publishes them.
const tstCfgGroupSchema* const* ConfigSchema(size_t* count);
