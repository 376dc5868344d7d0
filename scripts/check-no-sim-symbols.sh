#!/usr/bin/env bash
# Fails when a program holds a symbol of the simulated board (namespace sim),
# as an appliance build must not:
#   check-no-sim-symbols.sh <program>
set -euo pipefail
program=$1
symbols=$(nm -C "$program")  # a missing or stripped program fails here
if [ -z "$symbols" ]; then
  echo "$program: no symbols to look at" >&2
  exit 2
fi
found=$(grep -E '(^|[^[:alnum:]_])sim::' <<<"$symbols" || true)
if [ -n "$found" ]; then
  echo "$program holds $(wc -l <<<"$found") symbols of the simulated board, among them:"
  head -n 5 <<<"$found"
  exit 1
fi
echo "$program: no symbol of the simulated board"
