// The product feature set of the running daemon. `main` sets it from the
// article number in the production data before any thread starts; every part
// of the daemon reads it afterwards. Bit 0x4 selects the ORB variant of file
// names and scripts, its absence the LYR variant.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t PROD_FEATURE_BASE = 0x10000;  // always set
constexpr uint32_t PROD_FEATURE_ORB = 0x4;       // ORB 7710 variant
constexpr uint32_t PROD_FEATURE_LYR = 0x2;       // LYR 7710 variant

extern std::atomic<uint32_t> lProdORBFeatureSet;

inline bool IsORBVariant() { return (lProdORBFeatureSet.load(std::memory_order_relaxed) & PROD_FEATURE_ORB) != 0; }
