#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the bridge against khal and todoman on the same generated vdir stores, side by side
# in one run, with two floors: cat of the same files, and du (process start plus one stat of
# every item file, the least a correct warm answer can cost). The bridge runs with its cache
# warm, with an empty cache (the first run on a new store), with one file changed just before
# (read again, and the cache rewritten) and without any cache (every file parsed). With a writable /proc/sys/vm/drop_caches (root), it measures again with a cold
# page cache. Last, the bridge's peak memory.
# Usage: bench/store_benchmark.sh [BRIDGE]   (scripts/install-deps.sh installs hyperfine, khal
# and todoman)
# SIZES (default "1000 10000 50000") sets the store sizes; PEERS_UP_TO (default 10000) the
# largest store that khal and todoman are timed on, as they take seconds a run beyond it;
# RUNS (default 10) the least number of timed runs of each command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridge=$(realpath "${1:-$here/../build/bin/halvik-eventkit}")
sizes=${SIZES:-1000 10000 50000}
peers_up_to=${PEERS_UP_TO:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LANG=C.UTF-8 LC_ALL=C.UTF-8
events='{"v":1,"op":"events","from":"2026-11-01T00:00:00+01:00","to":"2026-12-02T00:00:00+01:00"}'
reminders='{"v":1,"op":"reminders"}'
drop='sync; echo 3 > /proc/sys/vm/drop_caches'
can_drop=no
if (sync; echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then can_drop=yes; fi

for n in $sizes; do
  store=$work/$n
  python3 "$here/generate_store.py" "$store" "$n"
  root=$store/halvik
  cat > "$store/khal.conf" <<CONF
[calendars]
[[work]]
path = $root/calendars/work
[[home]]
path = $root/calendars/home
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
local_timezone = Europe/Berlin
default_timezone = Europe/Berlin
[sqlite]
path = $store/khal.db
CONF
  cat > "$store/todoman.py" <<CONF
path = "$root/reminders/*"
date_format = "%Y-%m-%d"
time_format = "%H:%M"
cache_path = "$store/todoman.sqlite3"
CONF
  echo "$events" > "$store/events.json"
  echo "$reminders" > "$store/reminders.json"
  # The bridge keeps files only once their times are two seconds in the past.
  sleep 2.5
  warm="env XDG_DATA_HOME=$store XDG_CACHE_HOME=$store/cache $bridge"
  first="env XDG_DATA_HOME=$store XDG_CACHE_HOME=$store/first $bridge"
  uncached="env -u HOME -u XDG_CACHE_HOME XDG_DATA_HOME=$store $bridge"
  # The bridge writes its cache after it ends, in a process of its own that holds a lock on
  # the cache folder meanwhile: a timed run waits for the last one's write, which would
  # otherwise share the machine with it.
  settled="$here/wait_for_cache_writes.sh $store"
  $warm < "$store/events.json" > /dev/null
  $warm < "$store/reminders.json" > /dev/null
  peers=()
  if [ "$n" -le "$peers_up_to" ]; then
    # Both peers keep a cache of the files; warm it so that they are timed at their best.
    khal -c "$store/khal.conf" list 2026-11-01 31d > /dev/null
    todoman --config "$store/todoman.py" --porcelain list > /dev/null
    peers=(yes)
  fi
  echo "## $n items"
  for request in events reminders; do
    kind=reminders
    peer=(-p true -n "todoman --porcelain list" "todoman --config $store/todoman.py --porcelain list")
    if [ "$request" = events ]; then
      kind=calendars
      peer=(-p true -n "khal list (31 days)" "khal -c $store/khal.conf list 2026-11-01 31d")
    fi
    [ ${#peers[@]} -gt 0 ] || peer=()
    # Each command has its own preparation: only the first run starts from an empty cache.
    hyperfine --warmup 2 --min-runs "${RUNS:-10}" --style basic --export-markdown "$work/$request-$n.md" \
      -p true -n "bridge $request, warm cache" "$warm < $store/$request.json" \
      -p "$settled first; rm -rf $store/first" -n "bridge $request, first run" "$first < $store/$request.json" \
      -p "$settled cache; touch $(find "$root/$kind" -name '*.ics' | sort | head -n 1)" \
      -n "bridge $request, warm cache, one file just changed" "$warm < $store/$request.json" \
      -p true -n "bridge $request, no cache" "$uncached < $store/$request.json" \
      -p true -n "du (start + stat of every file)" "du -s $root/$kind" \
      -p true -n "cat $kind" "find $root/$kind -name '*.ics' -exec cat {} +" \
      "${peer[@]}" > /dev/null
    cat "$work/$request-$n.md"
    if [ "$can_drop" = yes ]; then
      hyperfine --runs 5 --style basic --prepare "$drop" --export-markdown "$work/$request-$n-cold.md" \
        -n "cold page cache: bridge $request, warm cache" "$warm < $store/$request.json" \
        -n "cold page cache: bridge $request, no cache" "$uncached < $store/$request.json" \
        -n "cold page cache: du" "du -s $root/$kind" > /dev/null
      cat "$work/$request-$n-cold.md"
    fi
  done
  [ "$can_drop" = yes ] || echo "(no cold page cache figures: /proc/sys/vm/drop_caches is not writable)"
  for request in events reminders; do
    for how in warm first uncached; do
      rm -rf "$store/first"
      rss=$( { /usr/bin/time -f '%M' ${!how} < "$store/$request.json" > /dev/null; } 2>&1 )
      echo "bridge $request peak memory, $how: $rss KiB"
    done
  done
  echo "store size: $(du -sk "$root" | cut -f1) KiB; cache size: $(du -sk "$store/cache" | cut -f1) KiB"
  echo
done
