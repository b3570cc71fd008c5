#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, the tests and the benchmarks need.
# Run as root on a fresh Debian 12 machine; it is safe to run again.
set -euo pipefail
# What building the programs and their Debian package needs (-DBUILD_TESTING=OFF), and no more.
build=(
  build-essential cmake ninja-build pkg-config dpkg-dev file scdoc
  nlohmann-json3-dev libutf8proc-dev libical-dev libsystemd-dev libplist-dev libglib2.0-dev
  # The store over the desktop's calendar service (-DHALVIK_CALENDAR_SERVICE=OFF goes without).
  libecal2.0-dev libedataserver1.2-dev
)
# The tests, the macOS adapters built against GNUstep, the clang, libc++ and fuzz builds, the
# Mac workflow's lint, the benchmarks.
tests=(
  clang libclang-rt-14-dev libc++-dev libc++abi-dev
  libgnustep-base-dev libblocksruntime-dev libobjc-12-dev yamllint
  libgtest-dev libgmock-dev googletest
  python3 python3-jsonschema tzdata
  khal todoman radicale vdirsyncer
  man-db lintian
  dbus-daemon python3-dbus python3-dbusmock dunst xvfb xauth libnotify-bin hyperfine time bc valgrind
  # The desktop's calendar service itself for the tests, and its libraries from Python for a
  # second client.
  evolution-data-server python3-gi gir1.2-ecal-2.0
)
packages=("${build[@]}" "${tests[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
