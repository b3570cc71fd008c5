#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a run costs after a sync rewrote some of the store's files: the bridge with its cache
# warm, the same right after a tenth of the files of the kind asked for were rewritten (read
# again, the rest from the cache), and the bridge without a cache on a store that holds only
# those rewritten files (what reading them alone costs), side by side in one run. The goal:
# the second at most the sum of the other two.
# Usage: bench/changed_benchmark.sh [BRIDGE]   (scripts/install-deps.sh installs hyperfine)
# SIZE (default 10000) sets the store's size, EVERY (default 10) which share of the files is
# rewritten (every tenth), RUNS (default 10) the least number of timed runs of each command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridge=$(realpath "${1:-$here/../build/bin/halvik-eventkit}")
size=${SIZE:-10000}
every=${EVERY:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LANG=C.UTF-8 LC_ALL=C.UTF-8
echo '{"v":1,"op":"events","from":"2026-11-01T00:00:00+01:00","to":"2026-12-02T00:00:00+01:00"}' > "$work/events.json"
echo '{"v":1,"op":"reminders"}' > "$work/reminders.json"

store=$work/store
python3 "$here/generate_store.py" "$store" "$size"
root=$store/halvik
alone=$work/alone
mkdir -p "$alone/halvik"
chmod 0700 "$alone/halvik"
for kind in calendars reminders; do
  # Every EVERY-th file of each collection, by name, is the one a sync rewrites.
  : > "$work/$kind.list"
  for collection in "$root/$kind"/*/; do
    name=$(basename "$collection")
    mkdir -p "$alone/halvik/$kind/$name"
    find "$collection" -name '*.ics' | sort | awk -v every="$every" 'NR % every == 1' >> "$work/$kind.list"
  done
  chmod 0700 "$alone/halvik/$kind"
  while read -r file; do
    cp -p "$file" "$alone/halvik/$kind/$(basename "$(dirname "$file")")/"
  done < "$work/$kind.list"
  echo "$kind: $(wc -l < "$work/$kind.list") of $(find "$root/$kind" -name '*.ics' | wc -l) files rewritten"
done
# The bridge keeps files only once their times are two seconds in the past.
sleep 2.5
warm="env XDG_DATA_HOME=$store XDG_CACHE_HOME=$store/cache $bridge"
uncached="env -u HOME -u XDG_CACHE_HOME XDG_DATA_HOME=$alone $bridge"
for request in events reminders; do
  kind=reminders
  [ "$request" = reminders ] || kind=calendars
  $warm < "$work/$request.json" > /dev/null
  sleep 0.5
  # Touching a file gives it a new modification and change time, as a rewrite does; a file
  # changed within the last two seconds is read on every run and never kept, as right after
  # a sync.
  hyperfine --warmup 2 --min-runs "${RUNS:-10}" --style basic --export-markdown "$work/$request.md" \
    -p true -n "bridge $request, warm cache" "$warm < $work/$request.json" \
    -p "$here/wait_for_cache_writes.sh $store cache; xargs touch < $work/$kind.list" -n "bridge $request, a tenth of the files rewritten" \
    "$warm < $work/$request.json" \
    -p true -n "bridge $request, no cache, only the rewritten files" "$uncached < $work/$request.json" > /dev/null
  cat "$work/$request.md"
done
