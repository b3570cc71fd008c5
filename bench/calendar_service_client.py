#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A client of the desktop's calendar service written the plain way, in Python through the
service's own client libraries: the same queries the bridge makes, the same answer fields,
for the benchmark to time beside the bridge. Also loads a generated vdir store into the
service.

Usage: calendar_service_client.py events FROM TO        (UTC times as 20261101T000000Z)
       calendar_service_client.py reminders SINCE
       calendar_service_client.py load STORE_ROOT       (events into "bench-calendar", to-dos into "bench-tasks")
"""
import datetime
import json
import pathlib
import sys

import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("ECal", "2.0")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, ICalGLib  # noqa: E402

NO_WAIT = 0xffffffff


def clients(registry, extension, kind):
    for source in registry.list_enabled(extension):
        yield source.get_uid(), ECal.Client.connect_sync(source, kind, NO_WAIT, None)


def utc(time):
    return datetime.datetime.fromtimestamp(time.as_timet_with_zone(time.get_timezone()), datetime.timezone.utc).isoformat()


def events(registry, start, end):
    zone = ICalGLib.Timezone.get_builtin_timezone("Europe/Berlin")
    found = []
    for uid, client in clients(registry, EDataServer.SOURCE_EXTENSION_CALENDAR, ECal.ClientSourceType.EVENTS):
        client.set_default_timezone(zone)

        def occurrence(component, first, last, *_):
            found.append({"id": component.get_uid(), "title": component.get_summary() or "", "calendar": uid,
                          "start": utc(first), "end": utc(last), "allDay": first.is_date()})
            return True

        client.generate_instances_sync(start, end, None, occurrence)
    return found[:500]


def reminders(registry, since):
    found = []
    for query in ("(not (is-completed?))",
                  f'(and (is-completed?) (not (completed-before? (make-time "{since}"))))'):
        for uid, client in clients(registry, EDataServer.SOURCE_EXTENSION_TASK_LIST, ECal.ClientSourceType.TASKS):
            _, todos = client.get_object_list_sync(query, None)
            for todo in todos:
                due = todo.get_due()
                found.append({"id": todo.get_uid(), "title": todo.get_summary() or "", "list": uid,
                              "done": todo.get_status() == ICalGLib.PropertyStatus.COMPLETED,
                              "due": due.as_ical_string() if due else None})
    return found[:500]


def load(registry, root):
    for folder, list_uid, kind, component in (
            ("calendars", "bench-calendar", ECal.ClientSourceType.EVENTS, ICalGLib.ComponentKind.VEVENT_COMPONENT),
            ("reminders", "bench-tasks", ECal.ClientSourceType.TASKS, ICalGLib.ComponentKind.VTODO_COMPONENT)):
        client = ECal.Client.connect_sync(registry.ref_source(list_uid), kind, NO_WAIT, None)
        items = []
        for path in sorted((pathlib.Path(root) / "halvik" / folder).glob("*/*.ics")):
            calendar = ICalGLib.Component.new_from_string(path.read_text())
            items.append(calendar.get_first_component(component))
        for first in range(0, len(items), 200):
            client.create_objects_sync(items[first:first + 200], ECal.OperationFlags.NONE, None)


def main():
    registry = EDataServer.SourceRegistry.new_sync(None)
    what = sys.argv[1]
    if what == "load":
        return load(registry, sys.argv[2])
    if what == "events":
        moments = [int(ICalGLib.Time.new_from_string(t).as_timet()) for t in sys.argv[2:4]]
        answer = events(registry, *moments)
    else:
        answer = reminders(registry, sys.argv[2])
    print(json.dumps({"ok": True, what: answer}))


if __name__ == "__main__":
    main()
