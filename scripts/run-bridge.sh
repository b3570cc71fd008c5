#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds, and asks the bridge one request on its default store.
# The request is the first argument, or a "status" request.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target halvik-eventkit >/dev/null
printf '%s\n' "${1:-{\"v\":1,\"op\":\"status\"\}}" | build/bin/halvik-eventkit
