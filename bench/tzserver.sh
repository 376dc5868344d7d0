#!/usr/bin/env bash
# Request-mode benchmark of the time-zone server (bench/tzserver_bench.cpp):
# bursts of requests from many clients on the loopback interface, answered /
# lost, answers per second and latency, for the plain pacing (one request
# per 100 ms poll, 10 ms after an answer, the kernel's default receive
# buffer) and for the server as it is (every queued request answered in a
# poll, 1 MiB receive buffer).
#
#   bench/tzserver.sh [--build DIR] [tzserver_bench options]
#
# e.g. --bursts 100,300,1000 (default) --window 1000 (ms over which a burst
# is spread) --per-client 10 --pacing both|plain|drain. --build names the
# build tree (default build); the benchmark is built there first. At most 5
# bursts of at most 5000 requests; each burst ends 3 s after its window.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
if [ "${1:-}" = "--build" ]; then
  build=$2
  shift 2
fi
scripts/build.sh "$build" -- tzserver_bench >/dev/null
exec "$build/tools/tzclient/tzserver_bench" "$@"
