// The Shared data area of a fuzz target.
#include "fuzz/fuzz_area.h"

#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared_data/config_data.h"
#include "shared_data/shm_keys.h"

namespace fuzz {
namespace {

// A key under which neither a segment nor a semaphore set exists, far above
// the device's fixed keys.
key_t FreeKey() {
  for (int counter = 0;; ++counter) {
    const key_t key = static_cast<key_t>(0x50000000 | (getpid() & 0x3fffff) << 6 | (counter & 0x3f));
    if (shmget(key, 0, 0) < 0 && semget(key, 0, 0) < 0) return key;
  }
}

void ChooseKeys() {
  if (std::getenv(SHM_KEY_ENV) != nullptr && std::getenv(SEM_KEY_ENV) != nullptr) return;
  const std::string key = std::to_string(FreeKey());
  setenv(SHM_KEY_ENV, key.c_str(), 1);
  setenv(SEM_KEY_ENV, key.c_str(), 1);
}

// The area's destructor removes the segment and the semaphore it created.
void RemoveArea() {
  delete poConfigData;
  poConfigData = nullptr;
}

}  // namespace

void CreateArea() {
  if (poConfigData != nullptr) return;
  ChooseKeys();
  poConfigData = new CConfigData;
  if (!poConfigData->CreateConfigDataBuffer(true)) {
    std::fprintf(stderr, "fuzz area: cannot create the Shared data area\n");
    std::abort();
  }
  std::atexit(RemoveArea);
}

}  // namespace fuzz
