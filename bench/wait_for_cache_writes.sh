#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Waits until no bridge that has ended is still writing the cache under XDG_CACHE_HOME
# STORE/NAME: the writing process holds a lock on the cache folder until it is done.
# Usage: bench/wait_for_cache_writes.sh STORE NAME
set -euo pipefail
folder=$1/$2/halvik
if [ -d "$folder" ]; then flock -s "$folder" true; fi
