// The status query over an opened control-message client: GetNTPData
// without the choice of server, for other servers than the local daemon's
// port (tests).
#pragma once

#include <string>

#include "src/ntpq/control_client.h"
#include "src/ntpq/ntp_data.h"

namespace ntpq {

// An empty record: every entry unused with stratum 16.
void ClearNTPData(tstNTPData* data);

// The variables of a read-variables response as the query stores them:
// the system's into the record's system part, an association's into its
// entry.
void StoreSystemVariables(const std::string& text, tstNTPData* data);
void StoreAssociationVariables(const std::string& text, tstNTPAssoc* entry);

// Steps 2 to 5 of the status query over client: clears *data, reads the
// system variables, the association list and every association. 1 when
// all were read, else 0.
int QueryNTPData(ControlClient& client, tstNTPData* data);

}  // namespace ntpq
