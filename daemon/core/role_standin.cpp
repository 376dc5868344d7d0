// The redundancy roles' override of the simulated board.
#include "daemon/core/role_standin.h"

#include <cstdio>
#include <cstring>

#include "daemon/core/daemon_state.h"
#include "platform/backend.h"
#include "platform/io.h"

// Only on the "sim" backend. False when the role file is absent; true once it opens, even when it
// is empty or holds an unknown word, which leaves the state unchanged.
bool ApplySimulatedRole() {
  if (plat::Current().name != "sim") return false;
  FILE* file = plat::Fopen(SIM_ROLE_FILE, "r");
  if (file == nullptr) return false;
  // The %15s width leaves room for the terminator in 16 bytes.
  char word[16] = {};
  const bool read = std::fscanf(file, "%15s", word) == 1;
  std::fclose(file);
  if (!read) return true;
  if (std::strcmp(word, "master") == 0) {
    ClearORBState(ORB_STATE_RED_SLAVE);
    SetORBState(ORB_STATE_RED_MASTER);
  } else if (std::strcmp(word, "slave") == 0) {
    ClearORBState(ORB_STATE_RED_MASTER);
    SetORBState(ORB_STATE_RED_SLAVE);
  } else if (std::strcmp(word, "none") == 0) {
    ClearORBState(ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE);
  }
  return true;
}
