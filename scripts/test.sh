#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as shipped, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzz run of the request frame.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_MACOS_ADAPTERS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVIK_SANITIZE=ON -DHALVIK_MACOS_ADAPTERS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVIK_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j "$jobs" --target request_frame_fuzz
corpus=$(mktemp -d)
cp fuzz/corpus/* "$corpus"/
build-fuzz/bin/request_frame_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -max_len=70000 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
rm -rf "$corpus"
echo "fuzz: request frame held its invariants"
