#!/usr/bin/env bash
# Idle cost of the simulated device.
#
#   bench/idle.sh [SECONDS]     (default 60, at most 3600)
#
# Lays out a fresh device root (orbsim init) in a temporary folder, starts the
# daemon on it in console mode, lets it settle (ORB_BENCH_SETTLE seconds,
# default 15: module loading, FPGA download, configuration) and measures for
# SECONDS:
#
#   CPU      the time on a CPU of every thread of every process of the device
#            (the daemon and what it started), from /proc/<pid>/task/*/schedstat,
#            as percent of one core;
#   RSS      the daemon's resident set (VmRSS) at the end, and its peak (VmHWM);
#   wakeups  the context switches of the daemon's threads per second.
#
#   wait floor  in the same SECONDS, bench/wait_pattern (built here with the
#               host's compiler) runs one thread per thread of the daemon, each
#               sleeping and waking at the rate measured for it in the 5 s
#               before, and doing nothing else: what the daemon's waits alone
#               cost on this machine under the same conditions. The
#               appliance's daemon waits in the same way; this part is not the
#               board's.
#
# Then, for min(SECONDS, 30) seconds:
#
#   shares      when `perf` can profile the daemon, it records call stacks
#               (DWARF unwinding, 999 Hz of CPU time; recording costs the daemon
#               time of its own, hence not during the measurement above), and
#               every sample goes into one pile by the frames of its stack:
#                 device clock waits  a frame of the device clock's sleep
#                                     (sim::SleepTrue, sim::SimClock::Sleep...):
#                                     the daemon's waits;
#                 board               any other frame of the simulated board
#                                     (sim::): devices, state, file and process
#                                     emulation, and the system calls made there;
#                 daemon              the rest: the daemon's own code and calls.
#               The piles' shares are applied to the CPU measured above.
#               Without perf they are not shown.
#
# The daemon is found with `find <build dir> -name orb7710 -type f` (build
# dir: ORB_BENCH_BUILD, default build/); it and orbsim are built there first
# when missing. The device gets System V keys of its own; at the end it is
# stopped and its IPC objects and root are removed. The machine's load is
# shown with the figures, since other work on the machine changes them (and
# so does its being idle: a wake-up of an idle virtual CPU costs more).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds=${1:-60}
settle=${ORB_BENCH_SETTLE:-15}
build=${ORB_BENCH_BUILD:-build}
case "$seconds" in ''|*[!0-9]*) echo "idle.sh: SECONDS must be a whole number" >&2; exit 2 ;; esac
[ "$seconds" -ge 1 ] && [ "$seconds" -le 3600 ] || { echo "idle.sh: SECONDS must be 1..3600" >&2; exit 2; }
short=$(( seconds < 30 ? seconds : 30 ))

find_program() { find "$repo/$build" -name "$1" -type f -perm -u+x 2>/dev/null | head -n 1; }
daemon=$(find_program orb7710 || true)
orbsim=$(find_program orbsim || true)
if [ -z "$daemon" ] || [ -z "$orbsim" ]; then
  echo "== building orb7710 and orbsim in $build/"
  scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- orb7710 orbsim
  daemon=$(find_program orb7710)
  orbsim=$(find_program orbsim)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orb-idle-XXXXXX")
root=$work/root
"$orbsim" init "$root" >/dev/null
export ORB_ROOT=$root
hash=$(printf '%s' "$root" | cksum | cut -d' ' -f1)
key=$(( 0x30000000 | (hash & 0xffffff) ))
export ORB_SHM_KEY=$key ORB_SEM_KEY=$key
c++ -O2 -pthread -o "$work/wait_pattern" bench/wait_pattern.cpp

pid=0
floor_pid=0
cleanup() {
  if [ "$floor_pid" -ne 0 ]; then kill "$floor_pid" 2>/dev/null || true; fi
  if [ "$pid" -ne 0 ] && kill -0 "$pid" 2>/dev/null; then
    for _ in $(seq 1 60); do
      kill -TERM "$pid" 2>/dev/null || true  # a daemon still starting ignores it
      sleep 1
      kill -0 "$pid" 2>/dev/null || break
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  ipcrm -M "$key" 2>/dev/null || true
  ipcrm -S "$key" 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$daemon" >"$work/console.log" 2>&1 &
pid=$!
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "idle.sh: the daemon ended during start-up:" >&2; tail -n 20 "$work/console.log" >&2; exit 1; }

# The processes of the device: the daemon and its descendants.
device_pids() {
  local all=" $1 " grew=1 p parent stat
  while [ "$grew" -eq 1 ]; do
    grew=0
    for stat in /proc/[0-9]*/stat; do
      p=${stat#/proc/}; p=${p%/stat}
      parent=$(awk '{sub(/.*\) /, ""); print $2}' "$stat" 2>/dev/null) || continue
      if [[ "$all" == *" $parent "* && "$all" != *" $p "* ]]; then all="$all$p "; grew=1; fi
    done
  done
  echo $all
}
# Nanoseconds on a CPU of every thread of the given processes.
cpu_ns() {
  local p
  for p in "$@"; do cat /proc/"$p"/task/*/schedstat 2>/dev/null || true; done |
    awk '{s += $1} END {printf "%.0f\n", s}'
}
# "<tid> <context switches>" of each thread of a process.
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v t="${t##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print t, s + 0}' \
      "$t/status" 2>/dev/null || true
  done
}
percent() { awk -v ns="$1" -v span="$2" 'BEGIN {printf "%.2f", 100 * ns / span}'; }

# The rate at which each thread wakes, for the wait floor.
thread_switches "$pid" | sort >"$work/rates.before"
sleep 5
thread_switches "$pid" | sort >"$work/rates.after"
join "$work/rates.before" "$work/rates.after" |
  awk '{r = ($3 - $2) / 5; if (r > 0) print int(1e6 / r)}' >"$work/periods"
"$work/wait_pattern" $((seconds + 2)) $(cat "$work/periods") &
floor_pid=$!
sleep 1

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
cpu_before=$(cpu_ns $(device_pids "$pid"))
floor_before=$(cpu_ns "$floor_pid")
switches_before=$(thread_switches "$pid" | awk '{s += $2} END {print s + 0}')
start_ns=$(date +%s%N)
sleep "$seconds"
end_ns=$(date +%s%N)
cpu_after=$(cpu_ns $(device_pids "$pid"))
floor_after=$(cpu_ns "$floor_pid")
switches_after=$(thread_switches "$pid" | awk '{s += $2} END {print s + 0}')
processes=$(device_pids "$pid" | wc -w)
threads=$(ls /proc/"$pid"/task | wc -l)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
kill -0 "$pid" 2>/dev/null || { echo "idle.sh: the daemon ended during the measurement" >&2; exit 1; }
wait "$floor_pid" || true
floor_pid=0
span=$((end_ns - start_ns))
cpu=$(percent $((cpu_after - cpu_before)) "$span")
floor=$(percent $((floor_after - floor_before)) "$span")
wakeups=$(awk -v n=$((switches_after - switches_before)) -v span="$span" 'BEGIN {printf "%.0f", n / (span / 1e9)}')

perf_ok=0
if command -v perf >/dev/null 2>&1 &&
   perf record -q -F 999 --call-graph dwarf,16384 -p "$pid" -o "$work/perf.data" \
     -- sleep "$short" >"$work/perf.log" 2>&1; then
  perf_ok=1
fi

echo "== idle simulated device, $seconds s after $settle s of start-up"
echo "   machine     $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "   load        $load_before before, $load_after after"
echo "   processes   $processes (the daemon and what it started)"
printf '   CPU         %s %% of one core\n' "$cpu"
printf '   RSS         %s KiB (%.1f MiB), peak %s KiB\n' "$rss" "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$hwm"
echo "   wakeups     $wakeups per second in $threads threads"
printf '   wait floor  %s %% of one core: the same threads only sleeping and waking\n' "$floor"
if [ "$perf_ok" -eq 1 ]; then
  perf script -i "$work/perf.data" -F ip,sym 2>/dev/null |
    awk -v cpu="$cpu" -v secs="$short" '
      function flush() {
        if (!open) return
        if (wait) w++; else if (board) b++; else d++
        open = 0; wait = 0; board = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      {
        open = 1
        if ($0 ~ /sim::SleepTrue|sim::SimClock::Sleep/) wait = 1
        else if ($0 ~ /[[:space:]]sim::/) board = 1
      }
      END {
        flush()
        n = b + w + d
        if (n == 0) { print "   shares      no samples"; exit }
        printf "   shares      of %d samples in %d s:\n", n, secs
        printf "     board               %5.1f %% = %.2f %% of one core\n", 100 * b / n, cpu * b / n
        printf "     device clock waits  %5.1f %% = %.2f %% of one core\n", 100 * w / n, cpu * w / n
        printf "     daemon              %5.1f %% = %.2f %% of one core\n", 100 * d / n, cpu * d / n
      }'
else
  echo "   shares      not measured (perf is missing or may not profile the daemon)"
fi
