#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a vdir store of N items under ROOT/halvik: events (timed in several zones, all-day,
weekly recurring) in calendars/, open and completed to-dos in reminders/.

Usage: generate_store.py ROOT N
"""
import datetime
import pathlib
import random
import sys

ZONES = ["Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC", "Europe/London"]


def event(rng, i):
    day = datetime.date(2026, 10, 1) + datetime.timedelta(days=rng.randrange(0, 120))
    month, mday = day.month, day.day
    year = day.year
    kind = i % 4
    head = f"BEGIN:VEVENT\r\nUID:event-{i}\r\nDTSTAMP:20261101T000000Z\r\nSUMMARY:Event number {i}\r\n"
    if kind == 0:
        body = f"DTSTART;VALUE=DATE:{year}{month:02}{mday:02}\r\nDURATION:P1D\r\n"
    elif kind == 1:
        body = (f"DTSTART;TZID={ZONES[i % 5]}:{year}{month:02}{mday:02}T090000\r\n"
                f"DTEND;TZID={ZONES[i % 5]}:{year}{month:02}{mday:02}T100000\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\n")
    else:
        body = (f"DTSTART;TZID={ZONES[i % 5]}:{year}{month:02}{mday:02}T{8 + i % 10:02}3000\r\n"
                f"DTEND;TZID={ZONES[i % 5]}:{year}{month:02}{mday:02}T{9 + i % 10:02}1500\r\n"
                f"LOCATION:Room {i % 40}\r\n")
    return head + body + "END:VEVENT\r\n"


def todo(i):
    done = i % 3 == 0
    lines = f"BEGIN:VTODO\r\nUID:todo-{i}\r\nDTSTAMP:20261101T000000Z\r\nSUMMARY:Task number {i}\r\n"
    lines += f"DUE;VALUE=DATE:202612{1 + i % 28:02}\r\n"
    lines += "STATUS:COMPLETED\r\nCOMPLETED:20261201T100000Z\r\n" if done else "STATUS:NEEDS-ACTION\r\n"
    return lines + "END:VTODO\r\n"


def calendar(body):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + body + "END:VCALENDAR\r\n"


def main(root, count):
    rng = random.Random(count)
    base = pathlib.Path(root) / "halvik"
    for kind, collections in (("calendars", ["work", "home"]), ("reminders", ["tasks", "shopping"])):
        for c in collections:
            (base / kind / c).mkdir(parents=True, exist_ok=True, mode=0o700)
        (base / kind).chmod(0o700)
    events = count * 6 // 10
    for i in range(events):
        (base / "calendars" / ["work", "home"][i % 2] / f"event-{i}.ics").write_text(
            calendar(event(rng, i)), newline="")
    for i in range(count - events):
        (base / "reminders" / ["tasks", "shopping"][i % 2] / f"todo-{i}.ics").write_text(
            calendar(todo(i)), newline="")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
