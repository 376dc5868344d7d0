// The login accounts of a delivered device: "/etc/passwd" and the copy
// "/etc/passwd.default" that the daemon falls back to. The operator logs in
// as "orb" (ORB variant) or "lyr" (LYR variant) with the device password.
#pragma once

#include <string>

namespace install {

// 0, or -1 with a message on stderr.
int InstallAccounts(const std::string& root);

}  // namespace install
