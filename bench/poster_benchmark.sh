#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU time per post of the poster (the launch and the detached process that posts and waits),
# next to notify-send posting the same notification, on a private bus with a mock
# notification service; and the waiting process's memory and CPU while nothing happens.
# Usage: bench/poster_benchmark.sh [POSTER]  (scripts/install-deps.sh installs what it needs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
poster=$(realpath "${1:-$here/../build/bin/halvik-alerts}")
runs=${RUNS:-20}
work=$(mktemp -d)
dbus-daemon --config-file="$here/../tests/desktop/session-bus.conf" --nofork --print-address=1 --print-pid=3 \
  > "$work/address" 3> "$work/bus.pid" &
sleep 0.5
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
/usr/bin/python3 -m dbusmock --template notification_daemon >/dev/null 2>&1 &
mock=$!
sleep 1.5
mkdir "$work/keeper"

cpu_of() {  # time a live process has spent on a CPU, in microseconds
  awk '{print int($1 / 1000)}' "/proc/$1/schedstat"
}
waiting_pids() {
  for p in /proc/[0-9]*; do
    if tr '\0' ' ' < "$p/cmdline" 2>/dev/null | grep -q "^$poster post"; then basename "$p"; fi
  done
}

total_launch=0; total_waiting=0; total_notify=0
for i in $(seq "$runs"); do
  launch=$( { /usr/bin/time -f '%U %S' "$poster" post --title Dinner --subtitle Kitchen --body "Soup is ready" \
             --thread "kitchen-$i" --keeper "$work/keeper"; } 2>&1 | awk '{print ($1 + $2) * 1000}')
  total_launch=$(echo "$total_launch + $launch" | bc)
  notify=$( { /usr/bin/time -f '%U %S' notify-send -a Halvik Dinner "Kitchen
Soup is ready"; } 2>&1 | awk '{print ($1 + $2) * 1000}')
  total_notify=$(echo "$total_notify + $notify" | bc)
done
pids=$(waiting_pids)
count=0; for p in $pids; do total_waiting=$((total_waiting + $(cpu_of "$p"))); count=$((count + 1)); done
rss=$(for p in $pids; do awk '/VmRSS/ {print $2}' "/proc/$p/status"; done | sort -n | tail -1)
before=$(for p in $pids; do cpu_of "$p"; done | paste -sd+ | bc)
sleep 10
after=$(for p in $pids; do cpu_of "$p"; done | paste -sd+ | bc)

echo "| what | CPU per post (user + sys) |"
echo "|---|---:|"
echo "| poster: posting launch | $(echo "scale=1; $total_launch / $runs" | bc) ms |"
echo "| poster: waiting process, connect and post | $(echo "scale=1; $total_waiting / $count / 1000" | bc) ms |"
echo "| notify-send | $(echo "scale=1; $total_notify / $runs" | bc) ms |"
echo
echo "waiting processes: $count; largest resident memory: ${rss} KiB"
echo "CPU used by all of them over 10 idle seconds: $((after - before)) µs"

kill $pids 2>/dev/null || true
kill "$mock"; kill "$(cat "$work/bus.pid")"
rm -rf "$work"
