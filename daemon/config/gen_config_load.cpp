// The supervision loop's copy of the general settings, loaded from the
// configuration file.
#include "daemon/config/configuration.h"
#include "daemon/core/control_state.h"

void LoadGenConfig() { GetGenParam(&stGenConfig); }
