#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the bridge and takes its peak memory on stores of one hostile shape each (see
# generate_hostile_store.py): files a calendar synced from someone else may hold, each
# inside every bound a file is held to. Each store is answered once without a cache, once
# with an empty cache (the first run), then twice with that cache warm; with a writable
# /proc/sys/vm/drop_caches (root), once more warm after the page cache was dropped. Each
# line gives the wall time (and the processor time, which a machine shared with other work
# leaves more telling), the peak resident memory and what the answer holds.
# Usage: bench/hostile_store_benchmark.sh [BRIDGE]
# SHAPES sets the shapes and store sizes as SHAPE:COUNT words (default below: a thousand
# files of each small shape; the 4 MiB shapes at a size the disk and the machine can bear,
# as their cost grows with the number of files).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridge=$(realpath "${1:-$here/../build/bin/halvik-eventkit}")
shapes=${SHAPES:-"secondly:1000 secondly-zoned:1000 over-budget:1000 over-narrowed:1000 never-matching:1000
  year-days:1000 library:1000 events-4mib:50 many-events:20 todos-4mib:24 todos-1mib:24 many-todos:24"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LANG=C.UTF-8 LC_ALL=C.UTF-8
events='{"v":1,"op":"events","from":"2026-11-01T00:00:00+01:00","to":"2026-12-02T00:00:00+01:00"}'
reminders='{"v":1,"op":"reminders"}'
can_drop=no
if (sync; echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then can_drop=yes; fi

# What an answer holds: how many items, or its error.
summary='import json, sys
try:
    a = json.loads(sys.stdin.readline())
    print(a["error"] if "error" in a else "%d items" % len(a.get("events", a.get("reminders", []))))
except ValueError:
    print("no answer")'

# One run: "how: seconds s (cpu user + system s), KiB KiB, what the answer holds".
measure() {
  local how=$1 request=$2
  shift 2
  local figures
  figures=$( { /usr/bin/time -f '%e s (cpu %U + %S s), %M KiB' "$@" < "$request" > "$work/answer"; } 2>&1 )
  echo "  $how: $figures, $(python3 -c "$summary" < "$work/answer")"
}

for word in $shapes; do
  shape=${word%%:*} count=${word##*:}
  store=$work/$shape
  python3 "$here/generate_hostile_store.py" "$store" "$shape" "$count"
  request=$store/request.json
  case $shape in *todo*) echo "$reminders" > "$request" ;; *) echo "$events" > "$request" ;; esac
  # The bridge keeps files only once their times are two seconds in the past.
  sleep 2.5
  echo "$shape, $count files, $(du -sk "$store/halvik" | cut -f1) KiB ($(head -c 40 "$request")...)"
  measure "no cache" "$request" env -u HOME -u XDG_CACHE_HOME XDG_DATA_HOME="$store" "$bridge"
  cached=(env XDG_DATA_HOME="$store" XDG_CACHE_HOME="$store/cache" "$bridge")
  measure "first run" "$request" "${cached[@]}"
  measure "warm" "$request" "${cached[@]}"
  measure "warm again" "$request" "${cached[@]}"
  if [ "$can_drop" = yes ]; then
    sync; echo 3 > /proc/sys/vm/drop_caches
    measure "warm, cold page cache" "$request" "${cached[@]}"
  fi
  rm -rf "$store"
done
[ "$can_drop" = yes ] || echo "(no cold page cache figures: /proc/sys/vm/drop_caches is not writable)"
