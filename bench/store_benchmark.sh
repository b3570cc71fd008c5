#!/usr/bin/env bash
# Times the bridge against khal and todoman on the same generated vdir stores, with cat of
# the same files as the floor, and measures the bridge's peak memory.
# Usage: bench/store_benchmark.sh [BRIDGE]   (scripts/install-deps.sh installs hyperfine, khal
# and todoman)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridge=$(realpath "${1:-$here/../build/bin/halvik-eventkit}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LANG=C.UTF-8 LC_ALL=C.UTF-8
events='{"v":1,"op":"events","from":"2026-11-01T00:00:00+01:00","to":"2026-12-02T00:00:00+01:00"}'
reminders='{"v":1,"op":"reminders"}'

for n in 1000 10000; do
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
  # Both peers keep a cache of the files; warm it so that they are timed at their best.
  khal -c "$store/khal.conf" list 2026-11-01 31d > /dev/null
  todoman --config "$store/todoman.py" --porcelain list > /dev/null
  echo "## $n items"
  hyperfine --warmup 2 --min-runs 10 --style basic --export-markdown "$work/events-$n.md" \
    -n "bridge events (31 days)" "XDG_DATA_HOME=$store $bridge < $store/events.json" \
    -n "khal list (31 days)" "khal -c $store/khal.conf list 2026-11-01 31d" \
    -n "cat calendars" "cat $root/calendars/*/*.ics" > /dev/null
  hyperfine --warmup 2 --min-runs 10 --style basic --export-markdown "$work/reminders-$n.md" \
    -n "bridge reminders (open)" "XDG_DATA_HOME=$store $bridge < $store/reminders.json" \
    -n "todoman --porcelain list" "todoman --config $store/todoman.py --porcelain list" \
    -n "cat reminders" "cat $root/reminders/*/*.ics" > /dev/null
  cat "$work/events-$n.md" "$work/reminders-$n.md"
  for request in events reminders; do
    rss=$( { /usr/bin/time -f '%M' env XDG_DATA_HOME="$store" "$bridge" < "$store/$request.json" > /dev/null; } 2>&1 )
    echo "bridge $request peak memory: $rss KiB"
  done
  echo "store size: $(du -sk "$root" | cut -f1) KiB"
  echo
done
