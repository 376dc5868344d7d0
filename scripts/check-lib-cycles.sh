#!/usr/bin/env bash
# Fails when the project's libraries (orb_*) depend on each other in a cycle,
# as CMake's dependency graph of a configured build tree shows them:
#   check-lib-cycles.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/deps.dot" "$dir" >/dev/null
python3 scripts/lib_cycles.py "$graph/deps.dot"
