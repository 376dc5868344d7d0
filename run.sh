#!/usr/bin/env bash
# Runs the simulated time server: installs what is missing, builds, lays out
# the device root (kept between runs) and starts orb7710 in console mode on
# it, booting it again after every reboot of the device until Ctrl-C.
#
#   ./run.sh [--fresh] [--root DIR] [--host-net]
#
#   --fresh     start from factory state: the device root is removed and laid
#               out again with 'orbsim init'
#   --root DIR  the device root (default: ./devroot, or $ORB_RUN_ROOT)
#   --host-net  no network of its own: eth0/eth1 are read from host interfaces
#               (ORB_ETH0/ORB_ETH1, default lo), network commands only journaled
#
# By default the device gets a network namespace of its own
# (scripts/devnet.sh, needs root): eth0 198.18.N.2/24 behind the host's
# 198.18.N.1, eth1 198.19.N.2/24. A fresh root is configured with these
# addresses; every boot runs the device's "/etc/init.d/networking start" in
# the namespace before orb7710. Without root or namespaces the script says so
# and runs on the host's network as with --host-net.
#
# The Shared data area of this device gets System V keys of its own, derived
# from the path of the root (ORB_SHM_KEY / ORB_SEM_KEY from the environment
# are taken instead when set). A start that fails (exit status 1) is not
# repeated: the tail of the log is shown and the script ends.
set -euo pipefail
cd "$(dirname "$0")"
repo=$(pwd)

root=${ORB_RUN_ROOT:-$repo/devroot}
fresh=0
host_net=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --root)
      [ $# -ge 2 ] || { echo "run.sh: --root needs a directory" >&2; exit 2; }
      root=$2
      shift ;;
    --host-net) host_net=1 ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument '$1' (see ./run.sh --help)" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh
echo "== build"
scripts/build.sh build -- orb7710 orbsim

orbsim=$repo/build/sim/orbsim
daemon=$repo/build/daemon/core/orb7710

if [ "$fresh" -eq 1 ] && [ -e "$root" ]; then
  echo "== removing $root (--fresh)"
  rm -rf -- "$root"
fi
new_root=0
if [ ! -d "$root/board" ]; then
  echo "== laying out the device root $root"
  # A MAC address of its own for every root (from its path), so that two
  # devices on one link do not share one.
  mac_suffix=$(realpath -m -- "$root" | cksum | awk '{ printf "%06x", $1 % 16777216 }')
  "$orbsim" init "$root" --mac-suffix "$mac_suffix"
  new_root=1
fi
root=$(cd "$root" && pwd)
export ORB_ROOT=$root

# The device's own network, when this host can make one.
devnet=$repo/scripts/devnet.sh
net=0
if [ "$host_net" -eq 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "== no network namespace (needs root): the device runs on the host's network"
  elif ! command -v ip >/dev/null || ! unshare --net true 2>/dev/null; then
    echo "== no network namespace (no 'ip' or no namespaces here): the device runs on the host's network"
  else
    "$devnet" down "$root"  # a network left by a killed run
    if up=$("$devnet" up "$root" --owner $$); then
      net=$(printf '%s\n' "$up" | sed -n 's/^net //p')
    else
      echo "== no network namespace (devnet.sh up failed): the device runs on the host's network"
    fi
  fi
fi
if [ "$net" -ne 0 ] && [ "$new_root" -eq 1 ]; then
  "$orbsim" network eth0 static "198.18.$net.2" 255.255.255.0 "198.18.$net.1"
  "$orbsim" network eth1 static "198.19.$net.2" 255.255.255.0
fi
# What runs a program in the device's network (nothing without one); it
# execs the program, so the pid it starts under is the program's.
in_device=()
if [ "$net" -ne 0 ]; then in_device=("$devnet" exec "$root"); fi

# Keys of this checkout's device: a hash of the root's path, far from the
# device's own keys (4911 and 101).
hash=$(printf '%s' "$root" | cksum | cut -d' ' -f1)
key=$(( 0x30000000 | (hash & 0xffffff) ))
export ORB_SHM_KEY=${ORB_SHM_KEY:-$key}
export ORB_SEM_KEY=${ORB_SEM_KEY:-$key}

journal=$root/board/journal.log
log=$root/var/log/orb.log

cat <<EOF
== simulated time server
   device root  $root   (ORB_ROOT)
   IPC keys     shm $ORB_SHM_KEY, sem $ORB_SEM_KEY
   watch it     tail -f $log
                ORB_ROOT=$root build/sim/orbsim display   (relay, watchdog, events, gpio ...)
   time         ORB_ROOT=$root ORB_SHM_KEY=$ORB_SHM_KEY ORB_SEM_KEY=$ORB_SEM_KEY build/sim/orbsim time
                (stratum, source, offset, jitter, quality, alarms; 'orbsim clock': device against
                UTC); it takes its time from the DCF77 receiver, about 4 minutes on a fresh root
   stop it      Ctrl-C
EOF
if [ "$net" -ne 0 ]; then
  cat <<EOF
   network      eth0 198.18.$net.2/24 (host end orb${net}0 198.18.$net.1), eth1 198.19.$net.2/24
                (host end orb${net}1 198.19.$net.1), a namespace of its own; reach it with
                  ping 198.18.$net.2      scripts/ntpq -p 198.18.$net.2      ntpdig 198.18.$net.2
                  scripts/devnet.sh exec $root ip addr    (a command in the device's network)
                (a root laid out before keeps the addresses of its own configuration)
EOF
fi

# The Shared data area lives in RAM on the device: it goes with every reboot.
remove_ipc() {
  ipcrm -M "$ORB_SHM_KEY" 2>/dev/null || true
  ipcrm -S "$ORB_SEM_KEY" 2>/dev/null || true
}

child=0
stopping=0
stop_signal=INT

# Ctrl-C / SIGTERM: the daemon is asked to stop (it then stops its threads
# and "reboots"). A daemon that is still starting ignores the request, so it
# is repeated every 5 s; after 60 s it is killed.
trap 'stopping=1; stop_signal=INT' INT
trap 'stopping=1; stop_signal=TERM' TERM
cleanup() {
  if [ "$child" -ne 0 ] && kill -0 "$child" 2>/dev/null; then kill -KILL "$child" 2>/dev/null || true; fi
  remove_ipc
  if [ "$net" -ne 0 ]; then "$devnet" down "$root" || true; fi
}
trap cleanup EXIT

reboots_in_journal() {
  if [ -f "$journal" ]; then grep -c 'reboot' "$journal" || true; else echo 0; fi
}

boot=0
while [ "$stopping" -eq 0 ]; do
  boot=$((boot + 1))
  echo "== boot $boot: $daemon"
  before=$(reboots_in_journal)
  # The device's boot brings its network up before the daemon starts.
  if [ "$net" -ne 0 ]; then "${in_device[@]}" "$orbsim" sh /etc/init.d/networking start; fi
  "${in_device[@]}" "$daemon" &
  child=$!
  ticks=0
  while kill -0 "$child" 2>/dev/null; do
    if [ "$stopping" -eq 1 ]; then
      if [ $((ticks % 25)) -eq 0 ]; then kill "-$stop_signal" "$child" 2>/dev/null || true; fi
      if [ "$ticks" -ge 300 ]; then
        echo "run.sh: orb7710 does not stop, killing it" >&2
        kill -KILL "$child" 2>/dev/null || true
      fi
      ticks=$((ticks + 1))
    fi
    # A trapped signal ends the wait builtin at once (a foreground sleep
    # would hold it back).
    sleep 0.2 &
    wait $! 2>/dev/null || true
  done
  if wait "$child"; then status=0; else status=$?; fi
  child=0
  remove_ipc

  if [ "$stopping" -eq 1 ]; then
    break
  fi
  after=$(reboots_in_journal)
  if [ "$status" -eq 0 ] && [ "$after" -gt "$before" ]; then
    echo "== the device rebooted"
    continue
  fi
  if [ "$status" -eq 0 ]; then
    echo "== orb7710 ended without a reboot (test mode?)"
  else
    echo "== orb7710 ended with exit status $status; the last lines of $log:"
    tail -n 20 "$log" 2>/dev/null || true
  fi
  exit "$status"
done
echo "== stopped"
exit 0
