#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The bridge as a process on the desktop's calendar service, in a private session (run it in
private_session.sh): which store answers, what a second client of the service (the
service's own client libraries, from Python) and the bridge see of each other's writes, an
online account's lists, and no session bus at all.

Usage: private_session.sh /usr/bin/python3 test_calendar_service.py BRIDGE_PATH
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("ECal", "2.0")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, ICalGLib  # noqa: E402

BRIDGE = None
SOURCES = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "evolution" / "sources"


def write_sources():
    """Lists the registry reads when it starts: an online account with a task list, as the
    desktop's online accounts make them, and a task list on this computer."""
    (SOURCES / "online-account.source").write_text(
        "[Data Source]\nDisplayName=Nextcloud\nEnabled=true\n\n[Collection]\nBackendName=none\n")
    (SOURCES / "online-tasks.source").write_text(
        "[Data Source]\nDisplayName=Shared tasks\nEnabled=true\nParent=online-account\n\n"
        "[Task List]\nBackendName=local\nColor=#112233\n")
    (SOURCES / "home-tasks.source").write_text(
        "[Data Source]\nDisplayName=Home\nEnabled=true\nParent=local-stub\n\n"
        "[Task List]\nBackendName=local\nColor=#00aa00\n")


def bridge(request, **environment):
    env = dict(os.environ, TZ="Europe/Berlin", **environment)
    for name, value in environment.items():
        if value is None:
            del env[name]
    done = subprocess.run([BRIDGE], input=json.dumps(request) + "\n", capture_output=True, text=True,
                          env=env, timeout=60)
    assert done.stderr == "", done.stderr
    assert done.returncode == 0, done.returncode
    return json.loads(done.stdout)


class SecondClient:
    """Another program on the same service, through the service's own client libraries."""

    def __init__(self):
        self.registry = EDataServer.SourceRegistry.new_sync(None)

    def tasks(self, list_id):
        source = self.registry.ref_source(list_id)
        return ECal.Client.connect_sync(source, ECal.ClientSourceType.TASKS, 0xffffffff, None)

    def todo(self, list_id, uid):
        found, component = self.tasks(list_id).get_object_sync(uid, None, None)
        assert found
        return component

    def add(self, list_id, uid, title):
        component = ICalGLib.Component.new_from_string(
            f"BEGIN:VTODO\r\nUID:{uid}\r\nSUMMARY:{title}\r\nDUE;VALUE=DATE:20261201\r\nEND:VTODO\r\n")
        self.tasks(list_id).create_object_sync(component, ECal.OperationFlags.NONE, None)

    def rename(self, list_id, uid, title):
        component = self.todo(list_id, uid)
        component.set_summary(title)
        self.tasks(list_id).modify_object_sync(component, ECal.ObjModType.THIS, ECal.OperationFlags.NONE, None)


class WhichStoreAnswers(unittest.TestCase):
    def test_the_service_without_a_files_folder_the_files_with_one_and_the_variable_over_both(self):
        with tempfile.TemporaryDirectory() as data:
            files = pathlib.Path(data) / "halvik"
            service = {"reminders": "full", "calendars": "full"}
            no_files = {"reminders": "not-determined", "calendars": "not-determined"}
            for why, environment, expected in (
                    ("no files: the service", {}, service),
                    ("files forced", {"HALVIK_STORE": "files"}, no_files)):
                with self.subTest(why):
                    got = bridge({"v": 1, "op": "status"}, XDG_DATA_HOME=data, **environment)
                    self.assertEqual({k: got[k] for k in expected}, expected)
            files.mkdir()
            for why, environment, expected in (
                    ("a files folder: the files", {}, no_files),
                    ("the service forced", {"HALVIK_STORE": "calendar-service"}, service),
                    ("another word is no choice", {"HALVIK_STORE": "eds"}, no_files)):
                with self.subTest(why):
                    got = bridge({"v": 1, "op": "status"}, XDG_DATA_HOME=data, **environment)
                    self.assertEqual({k: got[k] for k in expected}, expected)


class SecondClientOfTheService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = SecondClient()

    def reminders(self):
        got = bridge({"v": 1, "op": "reminders", "lists": ["home-tasks"]})
        return {r["id"]: r for r in got["reminders"]}

    def test_each_sees_what_the_other_wrote(self):
        added = bridge({"v": 1, "op": "add", "title": "Written by the bridge", "list": "home-tasks",
                        "due": "2026-11-22"})
        self.assertTrue(added["ok"], added)
        seen = self.client.todo("home-tasks", added["id"])
        self.assertEqual(seen.get_summary(), "Written by the bridge")
        self.assertEqual(seen.get_due().as_ical_string(), "20261122")

        self.client.add("home-tasks", "from-the-second-client", "Written by the other")
        self.assertEqual(self.reminders()["from-the-second-client"]["title"], "Written by the other")
        self.client.rename("home-tasks", "from-the-second-client", "Renamed by the other")
        self.assertEqual(self.reminders()["from-the-second-client"]["title"], "Renamed by the other")

        done = bridge({"v": 1, "op": "complete", "id": "from-the-second-client", "done": True})
        self.assertEqual(done["title"], "Renamed by the other")
        self.assertEqual(self.client.todo("home-tasks", "from-the-second-client").get_status(),
                         ICalGLib.PropertyStatus.COMPLETED)

    def test_a_list_of_an_online_account_carries_the_account_name(self):
        got = bridge({"v": 1, "op": "lists"})
        self.assertIn({"id": "online-tasks", "title": "Shared tasks", "account": "Nextcloud", "color": "#112233"},
                      got["lists"])


class Unreachable(unittest.TestCase):
    RESTRICTED = {"v": 1, "ok": True, "reminders": "restricted", "calendars": "restricted"}

    def test_the_service_forced_without_a_bus_is_restricted(self):
        with tempfile.TemporaryDirectory() as runtime:
            got = bridge({"v": 1, "op": "status"}, HALVIK_STORE="calendar-service", DBUS_SESSION_BUS_ADDRESS=None,
                         XDG_RUNTIME_DIR=runtime, DISPLAY=":99")
        self.assertEqual(got, self.RESTRICTED)

    def test_a_bus_that_goes_away_in_the_middle_of_a_request_still_gets_an_answer(self):
        # A bus whose registry never answers, so that the bridge is still waiting on it.
        config = pathlib.Path(__file__).with_name("slow-registry") / "bus.conf"
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        env = dict(os.environ, HALVIK_STORE="calendar-service", DBUS_SESSION_BUS_ADDRESS=address)
        asking = subprocess.Popen([BRIDGE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=env)
        asking.stdin.write('{"v":1,"op":"status"}\n')
        asking.stdin.close()
        time.sleep(1)
        bus.terminate()
        bus.wait()
        with asking.stdout, asking.stderr:
            out, err = asking.stdout.read(), asking.stderr.read()
        asking.wait(timeout=60)
        self.assertEqual((asking.returncode, err), (0, ""))
        self.assertEqual(json.loads(out), self.RESTRICTED)

    def test_without_the_settings_the_client_libraries_need_the_bridge_still_answers(self):
        # GLib ends a process that asks for settings whose schema is not installed.
        with tempfile.TemporaryDirectory() as empty:
            got = bridge({"v": 1, "op": "status"}, HALVIK_STORE="calendar-service", XDG_DATA_DIRS=empty)
        self.assertEqual(got, self.RESTRICTED)


if __name__ == "__main__":
    BRIDGE = sys.argv.pop(1)
    write_sources()
    unittest.main(verbosity=2)
