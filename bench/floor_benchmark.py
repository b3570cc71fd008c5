#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bridge against its floors, each pair of commands run in turn so that a change in the
machine's load falls on both alike, every process started directly (no shell between):

- `status` against /bin/true (a process that starts and does nothing);
- `events` and `reminders` answered from a warm cache against `du -s` of the same kind
  folder (a process start and one stat of every item file: what any check of every file
  costs), on generated stores of each size.

Prints the medians and their ratio as a Markdown table.

Usage: bench/floor_benchmark.py [BRIDGE]   SIZES (default "1000 10000 50000") sets the store
sizes, RUNS (default 200) the runs of each command on the smallest store; larger stores get
fewer, in proportion, but never fewer than 20.
"""
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
EVENTS = {"v": 1, "op": "events", "from": "2026-11-01T00:00:00+01:00", "to": "2026-12-02T00:00:00+01:00"}
REMINDERS = {"v": 1, "op": "reminders"}


def run_once(argv, stdin_path, env):
    """Wall time of one whole process, from its start to its end, in milliseconds."""
    stdin = os.open(stdin_path or os.devnull, os.O_RDONLY)
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        os.waitpid(pid, 0)
        return (time.perf_counter() - start) * 1000
    finally:
        os.close(stdin)
        os.close(devnull)


def compare(floor, bridge, runs, env):
    """Median times of (argv, stdin) pairs, run in turn."""
    times = ([], [])
    for _ in range(runs):
        for which, (argv, stdin) in enumerate((floor, bridge)):
            times[which].append(run_once(argv, stdin, env))
    return statistics.median(times[0]), statistics.median(times[1])


def request_file(folder, name, request):
    path = folder / f"{name}.json"
    path.write_text(json.dumps(request) + "\n")
    return str(path)


def main():
    bridge = str(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE / "../build/bin/halvik-eventkit").resolve())
    sizes = [int(s) for s in os.environ.get("SIZES", "1000 10000 50000").split()]
    runs = int(os.environ.get("RUNS", "200"))
    du = shutil.which("du")
    true = shutil.which("true")
    work = pathlib.Path(tempfile.mkdtemp())
    try:
        env = dict(os.environ, TZ="Europe/Berlin", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        rows = []
        empty = work / "empty"
        for kind in ("calendars", "reminders"):
            (empty / "halvik" / kind).mkdir(parents=True, mode=0o700)
        status = request_file(work, "status", {"v": 1, "op": "status"})
        floor, ours = compare(([true], None), ([bridge], status), runs, dict(env, XDG_DATA_HOME=str(empty)))
        rows.append(("status", "-", "/bin/true", floor, ours))
        for size in sizes:
            store = work / str(size)
            subprocess.run([sys.executable, str(HERE / "generate_store.py"), str(store), str(size)], check=True)
            store_env = dict(env, XDG_DATA_HOME=str(store), XDG_CACHE_HOME=str(store / "cache"))
            time.sleep(2.5)  # the bridge keeps files only once their times are two seconds past
            for name, request, kind in (("events", EVENTS, "calendars"), ("reminders", REMINDERS, "reminders")):
                path = request_file(work, name, request)
                for _ in range(2):  # the first run writes the cache, after it has answered
                    run_once([bridge], path, store_env)
                    subprocess.run([str(HERE / "wait_for_cache_writes.sh"), str(store), "cache"], check=True)
                folder = str(store / "halvik" / kind)
                floor, ours = compare(([du, "-s", folder], None), ([bridge], path), max(20, runs * sizes[0] // size),
                                      store_env)
                rows.append((f"{name}, warm cache", f"{size:,}", "du -s", floor, ours))
        print("| request | items | floor | floor (ms) | bridge (ms) | bridge ÷ floor |")
        print("|---|---:|---|---:|---:|---:|")
        for request, items, what, floor, ours in rows:
            print(f"| `{request}` | {items} | `{what}` | {floor:.2f} | {ours:.2f} | {ours / floor:.2f} |")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
