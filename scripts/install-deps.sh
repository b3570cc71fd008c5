#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, the tests and the benchmarks need.
# Run as root on a fresh Debian 12 machine; it is safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libc++-dev libc++abi-dev
  libgnustep-base-dev libblocksruntime-dev libobjc-12-dev yamllint
  libgtest-dev libgmock-dev googletest
  nlohmann-json3-dev libutf8proc-dev libical-dev libsystemd-dev libplist-dev
  python3 python3-jsonschema tzdata
  khal todoman radicale vdirsyncer
  dpkg-dev scdoc man-db
  dbus-daemon python3-dbus python3-dbusmock dunst xvfb xauth libnotify-bin hyperfine time bc valgrind
  # The store over the desktop's calendar service: its client libraries to build against,
  # the service itself for the tests, and its libraries from Python for a second client.
  evolution-data-server libecal2.0-dev libedataserver1.2-dev python3-gi gir1.2-ecal-2.0
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
