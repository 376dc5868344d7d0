#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
set -euo pipefail

packages=(
  build-essential g++-multilib cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libcrypt-dev libcrypt-dev:i386
  tzdata ccache
  # scripts/fuzz.sh: clang and its runtimes, among them libFuzzer's
  # (libclang_rt.fuzzer) for -fsanitize=fuzzer.
  clang libclang-rt-14-dev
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
