// System V keys of the Shared data area.
//
// The device uses fixed keys. The environment variables ORB_SHM_KEY and
// ORB_SEM_KEY (decimal or 0x hexadecimal) replace them, so that several
// simulated devices and test runs can each have their own area on one host.
#pragma once

#include <sys/types.h>

constexpr key_t SHM_KEY_ORB = 4911;  // shared-memory segment
constexpr key_t SEM_KEY_ORB = 101;   // semaphore set of one semaphore
constexpr int SHM_MODE_ORB = 0666;   // permission bits of both

constexpr const char* SHM_KEY_ENV = "ORB_SHM_KEY";
constexpr const char* SEM_KEY_ENV = "ORB_SEM_KEY";

struct tstShmKeys {
  key_t lShmKey;
  key_t lSemKey;
};

// Parses a key: decimal, or hexadecimal with a "0x" prefix; 32 bits, not 0
// (IPC_PRIVATE). Returns false for anything else.
bool ParseIpcKey(const char* text, key_t* key);

// The keys in effect for this process: the environment's where set and
// valid, the device's fixed keys otherwise (an invalid value is reported on
// standard error).
tstShmKeys GetShmKeys();
