// The product feature set of the running daemon.
#include "daemon/core/feature_set.h"

std::atomic<uint32_t> lProdORBFeatureSet{0};
