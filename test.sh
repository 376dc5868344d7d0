#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build and once more with AddressSanitizer and UndefinedBehaviorSanitizer.
# Runs the fuzz targets briefly.
# Checks on the way that the libraries have no cycle and that the appliance
# build holds no simulated board.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

echo "== build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== library layering"
scripts/check-lib-cycles.sh build
echo "== tests"
# Everything, the NTP end-to-end tests (label e2e_ntp) included; the later
# stages leave those out: ntpsec is a 64-bit program without sanitizers, into
# which the device-time shim of those builds cannot be loaded.
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== appliance build (no simulated board)"
scripts/build.sh build-appliance -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_APPLIANCE=ON -- orb7710
scripts/check-no-sim-symbols.sh build-appliance/daemon/core/orb7710
# The check itself must see the simulated board in the host build's daemon.
if scripts/check-no-sim-symbols.sh build/daemon/core/orb7710 >/dev/null; then
  echo "check-no-sim-symbols.sh finds no simulated board in the host build" >&2
  exit 1
fi

echo "== build with sanitizers"
scripts/build.sh build-san -DCMAKE_BUILD_TYPE=Debug -DORB_SANITIZE=ON
echo "== unit tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" -L unit -LE e2e_ntp

echo "== 32-bit build"
scripts/build.sh build-32 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_M32=ON
echo "== unit tests of the 32-bit build"
ctest --test-dir build-32 --output-on-failure -j"$(nproc)" -L unit -LE e2e_ntp

echo "== fuzz targets, briefly"
# Each parser of outside input under libFuzzer for 15 s (scripts/fuzz.sh
# SECONDS for longer runs); a finding fails the run and its input is kept
# in build-fuzz/fuzz-artifacts/.
scripts/fuzz.sh 15

echo "== build with ThreadSanitizer"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DORB_TSAN=ON
echo "== race test and unit tests with ThreadSanitizer"
# The race test runs the daemon under load and reads its reports itself. In
# the unit tests a report ends the program with status 66. The season
# generator's and the installation data's tests are left out: single-threaded,
# they take minutes under the tool and give it nothing to find.
TSAN_OPTIONS="halt_on_error=0:exitcode=66:suppressions=$PWD/tests/race/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -L 'race|unit' -LE e2e_ntp \
  -E '^(SeasonGeneratorTest|InstallDataTest|ComponentFilesTest|LanguageFilesRootTest)\.'
