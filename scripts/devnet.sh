#!/usr/bin/env bash
# The network of a simulated device: a network namespace (and a UTS
# namespace, so that the device's host name is its own) kept alive by a
# small holder process, with interfaces eth0 and eth1 joined to the host (or
# to another device) by veth pairs. Addresses come from 198.18.0.0/15, the
# range RFC 2544 sets aside for benchmarking, and are used only between the
# namespaces made here. Nothing of the host's own interfaces, routes, resolver
# or name is touched; every interface made here lives in such a namespace or
# is a host end named "orbN0" / "orbN1".
#
#   devnet.sh up ROOT [--no-eth1] [--owner PID] [--life SECONDS]
#       makes the namespace of the device root ROOT. N (1..254) is the first
#       number whose host end "orbN0" can be made (atomic, so parallel callers
#       never share one). eth0 <-> orbN0: the host end gets 198.18.N.1/24, the
#       device uses 198.18.N.2/24. eth1 <-> orbN1: the host end gets
#       198.19.N.1/24, the device uses 198.19.N.2/24; with --no-eth1 eth1 is
#       left for 'pair'. The holder ends when the owner process (default: the
#       caller) ends, after --life seconds (default 86400), or at 'down'.
#       Prints "net N", "eth0 198.18.N.2 gw 198.18.N.1" and
#       "eth1 198.19.N.2" (or "eth1 for pair").
#   devnet.sh pair ROOT_A ROOT_B
#       joins eth1 of A and eth1 of B by one veth pair between their
#       namespaces (both made with --no-eth1). Prints the addresses to give
#       them: "eth1 198.19.A.2 198.19.A.3" (A's net number).
#   devnet.sh down ROOT
#       ends the holder and removes the host ends; the namespace goes with
#       the last process in it.
#   devnet.sh exec ROOT CMD [ARG...]
#       runs CMD in the device's network and UTS namespaces, with ORB_NET=ns.
#
# The state of a device's network is kept in ROOT/board/net: holder.pid,
# netns (the namespace's identity, "net:[...]"), hostns (the namespace 'up'
# ran in), number (N) and ends (the host ends to remove at 'down').
set -euo pipefail

usage() {
  sed -n '2,33p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

die() {
  echo "devnet.sh: $*" >&2
  exit 1
}

ip=$(command -v ip || true)
[ -n "$ip" ] || die "'ip' (iproute2) is not installed"

state_dir() { echo "$1/board/net"; }

holder_of() {
  local file
  file="$(state_dir "$1")/holder.pid"
  [ -f "$file" ] || return 1
  local pid
  pid=$(cat "$file")
  [ -n "$pid" ] && [ -e "/proc/$pid/ns/net" ] || return 1
  # Only the holder this root recorded: a reused pid is in another namespace.
  [ "$(readlink "/proc/$pid/ns/net")" = "$(cat "$(state_dir "$1")/netns" 2>/dev/null)" ] || return 1
  echo "$pid"
}

cmd_up() {
  local root=$1
  shift
  local eth1=host owner=$PPID life=86400
  while [ $# -gt 0 ]; do
    case "$1" in
      --no-eth1) eth1=pair ;;
      --owner) owner=${2:?}; shift ;;
      --life) life=${2:?}; shift ;;
      *) usage ;;
    esac
    shift
  done
  [ -d "$root/board" ] || die "$root is no device root"
  [ "$(id -u)" -eq 0 ] || die "making a network namespace needs root"
  if holder_of "$root" >/dev/null; then die "$root has a network already (devnet.sh down first)"; fi
  local dir
  dir=$(state_dir "$root")
  mkdir -p "$dir"
  rm -f "$dir"/*

  # The holder: a process that only waits, in namespaces of its own, for
  # its owner to end (tail --pid polls once a second), at most for `life`.
  setsid unshare --net --uts -- timeout "$life" tail --pid="$owner" -f /dev/null \
    </dev/null >/dev/null 2>&1 &
  local holder=$!
  local own
  own=$(readlink /proc/self/ns/net)
  local tries=0
  # unshare execs timeout: once the pid shows another namespace it is there.
  while [ "$(readlink "/proc/$holder/ns/net" 2>/dev/null || echo "$own")" = "$own" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { kill "$holder" 2>/dev/null || true; die "the holder did not start"; }
    sleep 0.01
  done
  readlink "/proc/$holder/ns/net" >"$dir/netns"
  echo "$own" >"$dir/hostns"
  echo "$holder" >"$dir/holder.pid"
  local netns=/proc/$holder/ns/net

  local n=0
  for n in $(seq 1 254); do
    if "$ip" link add "orb${n}0" type veth peer name eth0 netns "$holder" 2>/dev/null; then
      break
    fi
    n=0
  done
  if [ "$n" -eq 0 ]; then
    kill "$holder" 2>/dev/null || true
    die "no free net number (orb1..orb254 all in use)"
  fi
  echo "$n" >"$dir/number"
  echo "orb${n}0" >"$dir/ends"
  "$ip" addr add "198.18.$n.1/24" dev "orb${n}0"
  "$ip" link set "orb${n}0" up
  if [ "$eth1" = host ]; then
    "$ip" link add "orb${n}1" type veth peer name eth1 netns "$holder"
    echo "orb${n}1" >>"$dir/ends"
    "$ip" addr add "198.19.$n.1/24" dev "orb${n}1"
    "$ip" link set "orb${n}1" up
  fi
  nsenter --net="$netns" "$ip" link set lo up
  echo "net $n"
  echo "eth0 198.18.$n.2 gw 198.18.$n.1"
  if [ "$eth1" = host ]; then echo "eth1 198.19.$n.2"; else echo "eth1 for pair"; fi
}

cmd_pair() {
  local a=$1 b=$2
  local pa pb
  pa=$(holder_of "$a") || die "$a has no network (devnet.sh up first)"
  pb=$(holder_of "$b") || die "$b has no network (devnet.sh up first)"
  if nsenter --net="/proc/$pa/ns/net" "$ip" link show eth1 >/dev/null 2>&1 ||
     nsenter --net="/proc/$pb/ns/net" "$ip" link show eth1 >/dev/null 2>&1; then
    die "eth1 is in use (devnet.sh up --no-eth1 for a pair)"
  fi
  # Made inside A's namespace (no name on the host at any time).
  nsenter --net="/proc/$pa/ns/net" "$ip" link add eth1 type veth peer name eth1 netns "$pb"
  local n
  n=$(cat "$(state_dir "$a")/number")
  echo "eth1 198.19.$n.2 198.19.$n.3"
}

cmd_down() {
  local root=$1
  local dir pid
  dir=$(state_dir "$root")
  if pid=$(holder_of "$root"); then kill "$pid" 2>/dev/null || true; fi
  if [ -f "$dir/ends" ]; then
    local end
    while read -r end; do
      # Only our own host ends; gone already when the namespace went.
      case "$end" in orb[0-9]*) "$ip" link del "$end" 2>/dev/null || true ;; esac
    done <"$dir/ends"
  fi
  rm -f "$dir"/holder.pid "$dir"/netns "$dir"/hostns "$dir"/number "$dir"/ends
}

cmd_exec() {
  local root=$1
  shift
  local pid
  pid=$(holder_of "$root") || die "$root has no network (devnet.sh up first)"
  ORB_NET=ns exec nsenter --net="/proc/$pid/ns/net" --uts="/proc/$pid/ns/uts" -- "$@"
}

[ $# -ge 2 ] || usage
command=$1
shift
case "$command" in
  up) cmd_up "$@" ;;
  pair) [ $# -eq 2 ] || usage; cmd_pair "$1" "$2" ;;
  down) [ $# -eq 1 ] || usage; cmd_down "$1" ;;
  exec) [ $# -ge 2 ] || usage; cmd_exec "$@" ;;
  *) usage ;;
esac
