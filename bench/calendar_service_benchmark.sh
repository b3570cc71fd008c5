#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bridge on the desktop's calendar service, in a private session of its own
# (tests/calendar_service/private_session.sh), with the service already running (warm):
# `events` (31 days) and `reminders` at N items, side by side with a Python client of the
# service making the same queries (bench/calendar_service_client.py), and with the bridge on
# the files' store holding the same items (cache warm): wall time (hyperfine), then the CPU
# time of each client and of the service's own processes per request, and peak memory. Last,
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

# CPU time (user + system, ms) that the service's registry and calendar factory have used.
service_cpu() {
  local total=0 name pid
  for name in org.gnome.evolution.dataserver.Sources5 org.gnome.evolution.dataserver.Calendar8; do
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" | grep -o '[0-9]\+' | tail -n 1)
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo $((total * 1000 / $(getconf CLK_TCK)))
}

# A table row: the CPU time of the command itself and of the service per run (mean of 10
# runs, the command's shell included), and the command's peak memory.
measure() {
  local name=$1 command=$2 runs=10 before after
  before=$(service_cpu)
  for _ in $(seq $runs); do
    { /usr/bin/time -f '%U %S %M' sh -c "$command" > /dev/null; } 2>> "$work/usage"
  done
  after=$(service_cpu)
  tail -n $runs "$work/usage" | awk -v name="$name" -v service=$(((after - before) / runs)) -v runs=$runs \
    '{ cpu += $1 + $2; if ($3 > rss) rss = $3 } END { printf "| %s | %.0f ms | %d ms | %.1f MiB |\n", name, cpu * 1000 / runs, service, rss / 1024 }'
}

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
  echo
  echo "| command | client CPU | service CPU | peak memory |"
  echo "|---|---:|---:|---:|"
  for request in events reminders; do
    client="$python $here/calendar_service_client.py $request 20261031T230000Z 20261201T230000Z"
    [ "$request" = events ] || client="$python $here/calendar_service_client.py reminders 20261101T000000Z"
    measure "bridge $request, service" "$service < $work/$request.json"
    measure "Python client $request, service" "$client"
    measure "bridge $request, files" "$files < $work/$request.json"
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
  read -r -a command <<< "${!how}"
  # valgrind measures the bridge itself, with env's settings in place.
  instructions=$(valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null "${command[@]}" \
                 < "$work/status.json" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | tail -n 1)
  rss=$( { /usr/bin/time -f '%M' "${command[@]}" < "$work/status.json" > /dev/null; } 2>&1 )
  echo "| $how | $instructions | $rss KiB |"
done
