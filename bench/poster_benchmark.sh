#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The poster on a private bus with a mock notification service (python3-dbusmock's, which
# announces actions, as desktop servers do):
# - how long each posting launch lives after the service answered its notification (the
#   service notes when it answers; the launch's end is taken as soon as it has exited);
# - wall time per post, beside notify-send posting the same notification;
# - CPU time per post: the launch, and the detached process that posts and waits;
# - the waiting processes' memory and CPU while nothing happens.
# Usage: bench/poster_benchmark.sh [POSTER]  (scripts/install-deps.sh installs what it needs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
poster=$(realpath "${1:-$here/../build/bin/halvik-alerts}")
runs=${RUNS:-20}
work=$(mktemp -d)
dbus-daemon --config-file="$here/../tests/desktop/session-bus.conf" --nofork --print-address=1 --print-pid=3 \
  > "$work/address" 3> "$work/bus.pid" 2>/dev/null &
sleep 0.5
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
/usr/bin/python3 -m dbusmock --template notification_daemon -p '{"capabilities": "actions body sound"}' \
  >/dev/null 2>&1 &
mock=$!
pids=""
# Everything started here ends with the script, whichever way it ends.
trap 'kill $pids 2>/dev/null; kill "$mock" "$(cat "$work/bus.pid")" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1.5
mock_call() {  # INTERFACE METHOD ARGUMENTS-AS-JSON: calls the mock, prints the answer as JSON
  /usr/bin/python3 -c "import dbus, json, sys
o = dbus.SessionBus().get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications')
print(json.dumps(o.get_dbus_method(sys.argv[2], sys.argv[1])(*json.loads(sys.argv[3]))))" "$@"
}
# Notify as the template answers it, noting the moment of each answer.
mock_call org.freedesktop.DBus.Mock AddMethod '["org.freedesktop.Notifications", "Notify", "susssasa{sv}i", "u",
  "import time\nself.next_id = getattr(self, \"next_id\", 0) + 1\nret = self.next_id\nself.answered = getattr(self, \"answered\", []) + [time.time()]"]' >/dev/null
mock_call org.freedesktop.DBus.Mock AddMethod '["org.freedesktop.Notifications", "Answered", "", "ad",
  "ret = getattr(self, \"answered\", [])"]' >/dev/null
mkdir "$work/keeper"

cpu_of() {  # time a live process has spent on a CPU, in microseconds
  awk '{print int($1 / 1000)}' "/proc/$1/schedstat"
}
waiting_pids() {
  for p in /proc/[0-9]*; do
    if { tr '\0' ' ' < "$p/cmdline"; } 2>/dev/null | grep -q "^$poster post"; then basename "$p"; fi
  done
}
timed() {  # COMMAND...: runs it; prints its end (seconds since 1970), wall and CPU time in ms
  /usr/bin/python3 -c "import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
end, wall = time.time(), (time.monotonic() - start) * 1000
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(end, wall, (used.ru_utime + used.ru_stime) * 1000)" "$@"
}

: > "$work/poster"; : > "$work/notify-send"
for i in $(seq "$runs"); do
  timed "$poster" post --title Dinner --subtitle Kitchen --body "Soup is ready" \
    --thread "kitchen-$i" --keeper "$work/keeper" >> "$work/poster"
  timed notify-send -a Halvik Dinner "Kitchen
Soup is ready" >> "$work/notify-send"
done
# notify-send's answers are noted too: the poster's are every other one.
mock_call org.freedesktop.Notifications Answered '[]' > "$work/answered"
/usr/bin/python3 -c "import json, statistics, sys
answered = json.load(open(sys.argv[1]))[0::2]
runs = {name: [[float(v) for v in line.split()] for line in open(path)] for name, path in
        (('poster', sys.argv[2]), ('notify-send', sys.argv[3]))}
lives = sorted((run[0] - answer) * 1000 for answer, run in zip(answered, runs['poster']))
print('posting launch, from the service\'s answer to its exit: '
      f'median {statistics.median(lives):.1f} ms, mean {statistics.mean(lives):.1f} ms, at most {lives[-1]:.1f} ms')
print()
print('| what | wall time per post (median) | CPU per post (user + sys, mean) |')
print('|---|---:|---:|')
for name, label in (('poster', 'poster: posting launch'), ('notify-send', 'notify-send')):
    print(f'| {label} | {statistics.median(r[1] for r in runs[name]):.1f} ms '
          f'| {statistics.mean(r[2] for r in runs[name]):.1f} ms |')
" "$work/answered" "$work/poster" "$work/notify-send" > "$work/report"

pids=$(waiting_pids)
total_waiting=0; count=0; for p in $pids; do total_waiting=$((total_waiting + $(cpu_of "$p"))); count=$((count + 1)); done
rss=$(for p in $pids; do awk '/VmRSS/ {print $2}' "/proc/$p/status"; done | sort -n | tail -1)
before=$(for p in $pids; do cpu_of "$p"; done | paste -sd+ | bc)
sleep 10
after=$(for p in $pids; do cpu_of "$p"; done | paste -sd+ | bc)

cat "$work/report"
echo "| poster: waiting process, connect and post | – | $(echo "scale=1; $total_waiting / $count / 1000" | bc) ms |"
echo
echo "waiting processes: $count; largest resident memory: ${rss} KiB"
echo "CPU used by all of them over 10 idle seconds: $((after - before)) µs"

