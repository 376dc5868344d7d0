#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a while:
#   fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 15); without targets every target runs.
# ORB_FUZZ_BUILD names another build folder.
#
# Fails when a target crashes, leaks, hits undefined behaviour or runs out
# of time or memory on an input. The input is kept as
# <build>/fuzz-artifacts/<target>/crash-... (leak-, timeout-, oom-) and
# replays with: <build>/fuzz/<target> <that file>. What a run adds to the
# corpus stays in <build>/fuzz-corpus/<target> for the next run; the seeds
# in the source tree are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=15
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
wanted=("$@")
build=${ORB_FUZZ_BUILD:-build-fuzz}

# Clang's warnings beyond g++'s are not the fuzz build's business (the g++
# build keeps the tree free of warnings); the targets' own sources still
# use -Werror.
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORB_FUZZ=ON -DORB_WERROR=OFF -- fuzz_targets

list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "fuzz.sh: no $list" >&2; exit 1; }

# System V keys of the Shared data area of a target (a target that crashes
# cannot remove it itself): free ones, removed again after each run.
key_in_use() {
  local hex
  hex=$(printf '0x%08x' "$1")
  ipcs -m -s 2>/dev/null | awk '{print $1}' | grep -qix "$hex"
}
remove_ipc() {
  ipcrm -M "$1" 2>/dev/null || true
  ipcrm -S "$1" 2>/dev/null || true
}

failed=()
index=0
while IFS=$'\t' read -r name program seeds; do
  [ -n "$name" ] || continue
  if [ ${#wanted[@]} -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
    continue
  fi
  index=$((index + 1))
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name"
  tmp="$build/fuzz-tmp/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$tmp" "$(dirname "$log")"
  seed_dirs=()
  [ -d "$seeds" ] && seed_dirs=("$seeds")

  key=$(( 0x5f000000 | ($$ & 0xfffff) << 4 | (index & 0xf) ))
  while key_in_use "$key"; do key=$((key + 0x100000)); done

  echo "== fuzz $name (${seconds} s)"
  status=0
  # The device roots of the target go into its own temporary folder, which
  # goes afterwards also when the target crashed.
  TMPDIR=$PWD/$tmp ORB_SHM_KEY=$key ORB_SEM_KEY=$key \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$PWD/$artifacts/" "$corpus" "${seed_dirs[@]}" </dev/null >"$log" 2>&1 || status=$?
  remove_ipc "$key"
  rm -rf "$tmp"
  if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: $name failed (status $status); log $log" >&2
    tail -n 40 "$log" >&2
    ls -1 "$artifacts" >&2 || true
    failed+=("$name")
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$log" || true
  fi
done <"$list"

if [ "$index" -eq 0 ]; then
  echo "fuzz.sh: no fuzz target ran" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (inputs kept in $build/fuzz-artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: $index targets ran ${seconds} s each without a finding"
