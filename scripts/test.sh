#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds, and runs every test: once as shipped (Release, GCC), once
# under AddressSanitizer and UndefinedBehaviorSanitizer, once more built with clang and libc++
# (Release), then short fuzz runs of the request frame and of reading an item file. Warnings
# are errors in every build here. The tests on the desktop's calendar service (label
# calendar-service: the real service in private sessions) run in the shipped build only, where
# they add most.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVIK_WERROR=ON \
  -DHALVIK_MACOS_ADAPTERS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVIK_WERROR=ON -DHALVIK_SANITIZE=ON \
  -DHALVIK_MACOS_ADAPTERS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE calendar-service

# The compiler and C++ library a Mac has, clang and libc++, with the macOS adapters: their own
# warnings and refusals, and the in-process tests once more.
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVIK_WERROR=ON \
  -DHALVIK_MACOS_ADAPTERS=ON -DHALVIK_LIBCXX=ON
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -E "desktop|caldav|debian|interop|man_page" \
  -LE calendar-service

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVIK_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j "$jobs" --target request_frame_fuzz item_file_fuzz

# Runs one fuzz target for FUZZ_SECONDS (60 by default) from a copy of its seeds, so the
# seeds stay as they are; what fails is kept in build-fuzz/ to be run again. libical's own
# complaints about malformed files, which the bridge itself never lets out, are left out of
# what is shown.
fuzz() {
  local target=$1 seeds=$2
  shift 2
  local corpus log
  corpus=$(mktemp -d)
  log=$(mktemp)
  cp $seeds "$corpus"/
  if ! "build-fuzz/bin/$target" -max_total_time="${FUZZ_SECONDS:-60}" -artifact_prefix=build-fuzz/ \
      -print_final_stats=1 "$@" "$corpus" >"$log" 2>&1; then
    grep -v '/libical/' "$log" | tail -n 60
    rm -rf "$corpus" "$log"
    echo "fuzz: $target broke an invariant"
    return 1
  fi
  grep -v '/libical/' "$log" | tail -n 3
  rm -rf "$corpus" "$log"
}

fuzz request_frame_fuzz "fuzz/corpus/*" -max_len=70000
echo "fuzz: request frame held its invariants"
# One item file read as the bridge reads it, seeded with the store's test files; a file is
# far shorter than a store allows, so that each run tries many.
fuzz item_file_fuzz "tests/fixtures/ics/events/*.ics tests/fixtures/ics/todos/*.ics" -max_len=16384 \
  -timeout=60 -dict=fuzz/ical.dict
echo "fuzz: item file reading held its invariants"
