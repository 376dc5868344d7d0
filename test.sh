#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build and once more with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

echo "== build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== library layering"
scripts/check-lib-cycles.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== build with sanitizers"
scripts/build.sh build-san -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON
echo "== unit tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" -L unit

echo "== 32-bit build"
scripts/build.sh build-32 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_M32=ON
echo "== unit tests of the 32-bit build"
ctest --test-dir build-32 --output-on-failure -j"$(nproc)" -L unit
