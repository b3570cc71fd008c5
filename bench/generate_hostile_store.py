#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a vdir store of N item files of one hostile shape under ROOT/halvik: files that a
calendar synced from someone else may hold, each inside every bound the bridge holds a file
to, that cost the most to answer.

Usage: generate_hostile_store.py ROOT SHAPE N

Shapes (events in calendars/work, to-dos in reminders/home):
  secondly          197 bytes: a rule every second, just under the 100,000-step budget
  secondly-zoned    the same in Europe/Berlin's zone
  over-budget       a rule every second without end: the budget passes over the file
  over-narrowed     the same, for February only: no candidate ever passes
  never-matching    a monthly rule for the second Monday that falls on the 31st
  year-days         a yearly rule on every day of the year since 1900
  library           the same by week numbers, which only libical expands
  events-4mib       events of 4 MiB of short X- lines, one event in the window
  many-events       4 MiB of events, 60,000 in the window
  todos-4mib        to-dos of 4 MiB of short X- lines (past the to-do bound)
  todos-1mib        to-dos of 1 MiB of short X- lines
  many-todos        1 MiB of to-dos, 17,000 of them
"""
import pathlib
import sys

HEAD = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hostile//EN\r\n"
TAIL = "END:VCALENDAR\r\n"
MIB = 1 << 20


def event(uid, start, rule, extra=""):
    rrule = f"RRULE:{rule}\r\n" if rule else ""
    return f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTART{start}\r\n{rrule}{extra}END:VEVENT\r\n"


def padded(head_body, size, line="X-A:b\r\n"):
    """head_body is (text before the padding, text after); fills up to `size` bytes."""
    before, after = head_body
    room = size - len(HEAD) - len(TAIL) - len(before) - len(after)
    return HEAD + before + line * (room // len(line)) + after + TAIL


def text(shape, i):
    uid = f"hostile-{i:06}"
    if shape == "secondly":
        # Padded to the 197 bytes of the files that broke the bridge.
        body = event(uid + "-" + "p" * 23, ":20261101T000000Z", "FREQ=SECONDLY;COUNT=99990")
        return HEAD + body + TAIL
    if shape == "secondly-zoned":
        return HEAD + event(uid, ";TZID=Europe/Berlin:20261101T000000", "FREQ=SECONDLY;COUNT=99990") + TAIL
    if shape == "over-budget":
        return HEAD + event(uid, ":20261101T000000Z", "FREQ=SECONDLY") + TAIL
    if shape == "over-narrowed":
        return HEAD + event(uid, ":20261101T000000Z", "FREQ=SECONDLY;BYMONTH=2") + TAIL
    if shape == "never-matching":
        return HEAD + event(uid, ":20260101T090000Z", "FREQ=MONTHLY;BYMONTHDAY=31;BYDAY=2MO") + TAIL
    if shape == "year-days":
        days = ",".join(str(d) for d in range(1, 367))
        return HEAD + event(uid, ":19000101T090000Z", f"FREQ=YEARLY;BYYEARDAY={days}") + TAIL
    if shape == "library":
        weeks = ",".join(str(w) for w in range(1, 54))
        return HEAD + event(uid, ":19000101T090000Z", f"FREQ=YEARLY;BYWEEKNO={weeks};BYDAY=MO,TU,WE,TH,FR,SA,SU") + TAIL
    if shape == "events-4mib":
        return padded((f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTART:20261110T090000Z\r\n", "END:VEVENT\r\n"), 4 * MIB)
    if shape == "many-events":
        parts, size, j = [], len(HEAD) + len(TAIL), 0
        while True:
            part = event(f"{uid}-{j}", f":202611{1 + j % 28:02}T{j % 24:02}0000Z", "")
            if size + len(part) > 4 * MIB:
                break
            parts.append(part)
            size += len(part)
            j += 1
        return HEAD + "".join(parts) + TAIL
    if shape in ("todos-4mib", "todos-1mib"):
        size = 4 * MIB if shape == "todos-4mib" else MIB
        return padded((f"BEGIN:VTODO\r\nUID:{uid}\r\nSUMMARY:Task {i}\r\n", "END:VTODO\r\n"), size)
    if shape == "many-todos":
        parts, size, j = [], len(HEAD) + len(TAIL), 0
        while True:
            part = f"BEGIN:VTODO\r\nUID:{uid}-{j}\r\nSUMMARY:T{j}\r\nEND:VTODO\r\n"
            if size + len(part) > MIB:
                break
            parts.append(part)
            size += len(part)
            j += 1
        return HEAD + "".join(parts) + TAIL
    raise SystemExit(f"unknown shape {shape}")


def main(root, shape, count):
    base = pathlib.Path(root) / "halvik"
    kind, collection = ("reminders", "home") if "todo" in shape else ("calendars", "work")
    folder = base / kind / collection
    folder.mkdir(parents=True, exist_ok=True, mode=0o700)
    (base / kind).chmod(0o700)
    for i in range(count):
        (folder / f"hostile-{i:06}.ics").write_text(text(shape, i), newline="")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
