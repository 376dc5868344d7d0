// One pass of the request processing.
#include "daemon/config/config_requests.h"

// Each part runs once per call, in this order; state carries what the parts keep between passes,
// such as the USB copy progress.
void ProcessConfigRequests(tstConfigureState& state) {
  ProcessSystemRequests(state);
  ProcessEarlyGroups(state);
  ProcessManualMasterRequest();
  ProcessNTPGroup(state);
  ProcessKeyFileRequest();
  ProcessKeygenRequest();
  ProcessManualTimeRequest();
  ProcessLateGroups(state);
  InstallNewSeasonTables();
}
