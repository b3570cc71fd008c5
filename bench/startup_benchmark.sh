#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of the bridge: a `status` request side by side with /bin/true, whole process, as
# wall time (hyperfine, which subtracts its shell's own start) and as instructions executed
# in user space (callgrind), which hold steady when other work shares the machine.
# Usage: bench/startup_benchmark.sh [BRIDGE [OTHER-BRIDGE...]]   (scripts/install-deps.sh
# installs hyperfine and valgrind). A bridge is run where it lies, so its store module must
# lie beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bridges=("$@")
[ ${#bridges[@]} -gt 0 ] || bridges=("$here/../build/bin/halvik-eventkit")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/halvik/calendars/work" "$work/halvik/reminders/home"
chmod 0700 "$work/halvik/calendars" "$work/halvik/reminders"
export XDG_DATA_HOME=$work
echo '{"v":1,"op":"status"}' > "$work/status.json"

commands=("/bin/true")
for bridge in "${bridges[@]}"; do commands+=("$(realpath "$bridge")"); done

args=()
for command in "${commands[@]}"; do args+=("$command < $work/status.json"); done
hyperfine --warmup 20 --runs "${RUNS:-300}" --style basic --export-markdown "$work/time.md" "${args[@]}" > /dev/null
cat "$work/time.md"
echo
echo "| command | instructions (callgrind) | × /bin/true | peak memory |"
echo "|---|---:|---:|---:|"
floor=""
for command in "${commands[@]}"; do
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$command" < "$work/status.json" 2>&1 >/dev/null |
                 sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  [ -n "$floor" ] || floor=$instructions
  rss=$( { /usr/bin/time -f '%M' "$command" < "$work/status.json" > /dev/null; } 2>&1 )
  ratio=$(echo "scale=2; $instructions / $floor" | bc)
  echo "| \`$command\` | $instructions | $ratio | $rss KiB |"
done
