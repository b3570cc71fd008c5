#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bridge on the desktop's calendar service, in a private session of its own
# (tests/calendar_service/private_session.sh), with the service already running (warm):
# `events` (31 days) and `reminders` at N items, side by side with a Python client of the
# service making the same queries (bench/calendar_service_client.py), and with the bridge on
# the files' store holding the same items (cache warm). Then the bridge's peak memory, and
# what loading the service's store module costs: `status` on the files against `status` on
# the service with no bus (the module loaded, nothing asked) and with the service.
# Usage: bench/calendar_service_benchmark.sh [BRIDGE]   SIZES (default 1000) sets the store
# sizes, RUNS (default 20) the least number of timed runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridge=$(realpath "${1:-$here/../build/bin/halvik-eventkit}")
if [ -z "${HALVIK_BENCH_SESSION:-}" ]; then
  HALVIK_BENCH_SESSION=1 exec "$here/../tests/calendar_service/private_session.sh" "$0" "$bridge"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Europe/Berlin LANG=C.UTF-8 LC_ALL=C.UTF-8
python=/usr/bin/python3
sources=$XDG_CONFIG_HOME/evolution/sources
for kind in Calendar "Task List"; do
  uid=bench-calendar; [ "$kind" = Calendar ] || uid=bench-tasks
  printf '[Data Source]\nDisplayName=%s\nEnabled=true\nParent=local-stub\n\n[%s]\nBackendName=local\n' \
    "$uid" "$kind" > "$sources/$uid.source"
done
echo '{"v":1,"op":"events","from":"2026-11-01T00:00:00+01:00","to":"2026-12-02T00:00:00+01:00"}' > "$work/events.json"
echo '{"v":1,"op":"reminders","completedSince":"2026-11-01T00:00:00Z"}' > "$work/reminders.json"
echo '{"v":1,"op":"status"}' > "$work/status.json"
service="env HALVIK_STORE=calendar-service $bridge"

for n in ${SIZES:-1000}; do
  store=$work/$n
  $python "$here/generate_store.py" "$store" "$n"
  $python "$here/calendar_service_client.py" load "$store"
  files="env XDG_DATA_HOME=$store XDG_CACHE_HOME=$store/cache HALVIK_STORE=files $bridge"
  sleep 2.5  # the files' store keeps files only once their times are two seconds old
  for request in events reminders; do $service < "$work/$request.json" > /dev/null; $files < "$work/$request.json" > /dev/null; done
  echo "## $n items ($((n * 6 / 10)) events, $((n - n * 6 / 10)) to-dos)"
  hyperfine --warmup 3 --min-runs "${RUNS:-20}" --style basic --export-markdown "$work/$n.md" \
    -n "bridge events, service" "$service < $work/events.json" \
    -n "Python client events, service" "$python $here/calendar_service_client.py events 20261031T230000Z 20261201T230000Z" \
    -n "bridge events, files" "$files < $work/events.json" \
    -n "bridge reminders, service" "$service < $work/reminders.json" \
    -n "Python client reminders, service" "$python $here/calendar_service_client.py reminders 20261101T000000Z" \
    -n "bridge reminders, files" "$files < $work/reminders.json" > /dev/null
  cat "$work/$n.md"
  for request in events reminders; do
    for how in service files; do
      rss=$( { /usr/bin/time -f '%M' ${!how} < "$work/$request.json" > /dev/null; } 2>&1 )
      echo "bridge $request peak memory, $how: $rss KiB"
    done
    rss=$( { /usr/bin/time -f '%M' $python "$here/calendar_service_client.py" "$request" 20261031T230000Z 20261201T230000Z > /dev/null; } 2>&1 )
    echo "Python client $request peak memory: $rss KiB"
  done
  echo
done

echo "## Loading the service's store module: status"
nobus="env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=$work HALVIK_STORE=calendar-service $bridge"
filesonly="env XDG_DATA_HOME=$work HALVIK_STORE=files $bridge"
hyperfine --warmup 5 --min-runs "${RUNS:-20}" --style basic --export-markdown "$work/status.md" \
  -n "status, files" "$filesonly < $work/status.json" \
  -n "status, service module without a bus" "$nobus < $work/status.json" \
  -n "status, service" "$service < $work/status.json" > /dev/null
cat "$work/status.md"
echo
echo "| status | instructions (callgrind) | peak memory |"
echo "|---|---:|---:|"
for how in filesonly nobus service; do
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null ${!how} < "$work/status.json" 2>&1 >/dev/null |
                 sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  rss=$( { /usr/bin/time -f '%M' ${!how} < "$work/status.json" > /dev/null; } 2>&1 )
  echo "| $how | $instructions | $rss KiB |"
done
