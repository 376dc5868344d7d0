#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential g++-multilib cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libcrypt-dev libcrypt-dev:i386
  tzdata ccache
  # scripts/fuzz.sh: clang and its runtimes, among them libFuzzer's
  # (libclang_rt.fuzzer) for -fsanitize=fuzzer.
  clang libclang-rt-14-dev
  # The simulated device's network (namespaces, veth pairs) and its NTP
  # daemon: ntpsec's Python library and tools (ntpdig) and what its ntpd
  # binary links.
  iproute2 util-linux python3 python3-ntp ntpsec-ntpdig libbsd0 libcap2 libssl3
  # The network tests ping the simulated devices.
  iputils-ping
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The 32-bit test build links 32-bit libraries (libcrypt) from Debian's i386 packages.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# ntpsec's ntpd and ntpq. Installing the package "ntpsec" would remove the
# host's time service (it conflicts with every other time daemon) and enable
# its own, so unless the host already has it, the Debian package of the same
# version as python3-ntp is only unpacked into .deps/ntpsec: nothing of it
# is registered or started on the host.
if ! dpkg-query -W -f='${Status}' ntpsec 2>/dev/null | grep -q "install ok installed" &&
   [ ! -x .deps/ntpsec/usr/sbin/ntpd ]; then
  version=$(dpkg-query -W -f='${Version}' python3-ntp)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  chmod 755 "$tmp"  # apt's download user must be able to write there
  if ! (cd "$tmp" && apt-get download "ntpsec=$version"); then
    $sudo apt-get update
    (cd "$tmp" && apt-get download "ntpsec=$version")
  fi
  rm -rf .deps/ntpsec
  mkdir -p .deps
  dpkg-deb -x "$tmp"/ntpsec_*.deb .deps/ntpsec
  echo "Unpacked ntpsec $version into .deps/ntpsec"
fi
