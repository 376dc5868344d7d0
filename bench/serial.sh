#!/usr/bin/env bash
# Send-instant benchmark of serial time line 1: the built daemon on a fresh
# simulated device (synchronised by its DCF77 receiver, then at the pace of
# the host's clock) sends a date-and-time telegram once a second at 9600 7E1;
# the reader on the port's other side takes the device clock's time when each
# telegram's first byte arrives and reports min / p50 / p99 / max of that
# instant less the second the telegram shows (negative: before the second;
# the line sends inside the 10 ms before or after it), and the seconds for
# which no telegram came (a send window the thread missed on a loaded host).
#
#   bench/serial.sh [--build DIR] [TELEGRAMS]
#
# TELEGRAMS: 8 to 600 (default 120), one per second of the host's clock.
# --build names the build tree (default build); the end-to-end test program
# that does the measuring is built there first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
if [ "${1:-}" = "--build" ]; then
  build=$2
  shift 2
fi
count=${1:-120}
scripts/build.sh "$build" -- serial_e2e_tests orb7710 orbsim >/dev/null
ORB_SERIAL_TELEGRAMS=$count "$build/daemon/outputs/serial_e2e_tests" 2>&1 | grep -E 'first byte|PASSED|FAILED|Failure'
