#!/usr/bin/env bash
# Timekeeping benchmark: every scenario of tools/timesim/scenarios run by the
# timekeeping simulator (the daemon's time thread and clock discipline on a
# fresh simulated device, in virtual time).
#
#   bench/timesim.sh [--short] [--build DIR]
#
# Each scenario runs for its own duration; the summaries go into the table of
# the README between the markers "timesim-table-begin" and
# "timesim-table-end", and the plots (offset and frequency over time) to
# bench/results/<scenario>.svg. gnuplot (Debian package gnuplot-nox) is
# installed with apt-get when it is missing.
#
# --short runs each scenario for at most 20 minutes of world time, prints
# the summaries and changes neither the README nor the plots (a quick check
# that every scenario still runs). --build names the build tree (default
# build); the simulator is built there first.
set -euo pipefail
cd "$(dirname "$0")/.."

short=0
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --build) build=$2; shift ;;
    *) echo "usage: bench/timesim.sh [--short] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done

scripts/build.sh "$build" -- timesim >/dev/null
sim="$build/tools/timesim/timesim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$short" = 0 ] && ! command -v gnuplot >/dev/null 2>&1; then
  apt-get install -y gnuplot-nox >/dev/null
fi

# One table row from a summary file ("key: value" lines).
row() {
  awk -F': ' '
    { v[$1 (seen[$1]++ ? "2" : "")] = $2 }
    END {
      outage = ("outage max" in v) ? v["outage max"] : "-"
      printf "| %s | %s s | %s | %s / %s | %s | %s / %s | %s | %s | %s | %s |\n",
        v["scenario"], v["seconds simulated"], v["below 1 ms from"], v["after that RMS"], v["after that max"],
        v["below 1 us from"], v["after that RMS2"], v["after that max2"], v["synchronised from"],
        v["RMS last hour"], outage, v["host time"]
    }' "$1"
}

table="$work/table.md"
{
  echo "| Scenario | Simulated | Below 1 ms from | then RMS / max | Below 1 us from | then RMS / max | Synchronised from | RMS last hour | Max in outage | Host time |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
} >"$table"

for scn in tools/timesim/scenarios/*.scn; do
  name=$(basename "$scn" .scn)
  args=(--summary "$work/$name.txt" --csv "$work/$name.csv")
  if [ "$short" = 1 ]; then
    args+=(--duration 20m)
  else
    mkdir -p bench/results
    args+=(--plot "bench/results/$name.svg")
  fi
  "$sim" "$scn" "${args[@]}" >"$work/$name.log" 2>&1 || { tail -20 "$work/$name.log" >&2; exit 1; }
  row "$work/$name.txt" >>"$table"
done

cat "$table"
[ "$short" = 1 ] && exit 0

# The table replaces what stands between the markers of the README.
awk -v table="$table" '
  /<!-- timesim-table-begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /<!-- timesim-table-end -->/ { skip = 0 }
  !skip { print }' README.md >"$work/README.md"
cat "$work/README.md" >README.md
