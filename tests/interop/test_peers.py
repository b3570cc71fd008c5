#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bridge against real peers on the same folders: todoman for reminders, khal for events.
And the bridge as a process killed in the middle of saves: the file is always whole.

Usage: test_peers.py BRIDGE_PATH
"""
import json
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BRIDGE = None


class Folders:
    def __init__(self):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="halvik-interop-"))
        self.root = self.base / "data" / "halvik"
        (self.root / "reminders" / "home").mkdir(parents=True, mode=0o700)
        (self.root / "calendars" / "work").mkdir(parents=True, mode=0o700)
        self.env = dict(os.environ, XDG_DATA_HOME=str(self.base / "data"), TZ="Europe/Berlin",
                        HOME=str(self.base), XDG_CONFIG_HOME=str(self.base / "config"),
                        XDG_CACHE_HOME=str(self.base / "cache"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.todoman_config = self.base / "todoman.py"
        self.todoman_config.write_text(
            f'path = "{self.root}/reminders/*"\n'
            'date_format = "%Y-%m-%d"\ntime_format = "%H:%M"\n'
            'default_list = "home"\n'
            f'cache_path = "{self.base}/todoman-cache.sqlite3"\n')
        self.khal_config = self.base / "khal.conf"
        self.khal_config.write_text(
            "[calendars]\n[[work]]\n"
            f"path = {self.root}/calendars/work\ntype = calendar\n"
            "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
            "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
            "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n"
            "[default]\ndefault_calendar = work\n"
            f"[sqlite]\npath = {self.base}/khal.db\n")

    def bridge(self, request):
        done = subprocess.run([BRIDGE], input=json.dumps(request) + "\n", capture_output=True,
                              text=True, env=self.env, timeout=60)
        assert done.stderr == "", done.stderr
        return json.loads(done.stdout)

    def todoman(self, *args):
        done = subprocess.run(["todoman", "--config", str(self.todoman_config), *args],
                              capture_output=True, text=True, env=self.env, timeout=60)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def khal(self, *args):
        done = subprocess.run(["khal", "-c", str(self.khal_config), *args],
                              capture_output=True, text=True, env=self.env, timeout=60)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


class Peers(unittest.TestCase):
    def setUp(self):
        self.folders = Folders()

    def tearDown(self):
        self.folders.remove()

    def test_a_reminder_added_by_the_bridge_is_listed_by_todoman(self):
        added = self.folders.bridge({"v": 1, "op": "add", "title": "Buy milk", "due": "2026-11-22"})
        self.assertTrue(added["ok"], added)
        listed = json.loads(self.folders.todoman("--porcelain", "list"))
        self.assertEqual([t["summary"] for t in listed], ["Buy milk"])
        self.assertEqual(listed[0]["list"], "home")

    def test_todomans_reminders_and_completions_are_seen_by_the_bridge(self):
        self.folders.todoman("new", "-l", "home", "Water the plants")
        self.folders.todoman("new", "-l", "home", "Call Ann")
        answer = self.folders.bridge({"v": 1, "op": "reminders"})
        self.assertEqual(sorted(r["title"] for r in answer["reminders"]), ["Call Ann", "Water the plants"])
        listed = json.loads(self.folders.todoman("--porcelain", "list"))
        plants = next(t for t in listed if t["summary"] == "Water the plants")
        self.folders.todoman("done", str(plants["id"]))
        answer = self.folders.bridge({"v": 1, "op": "reminders", "completedSince": "2000-01-01T00:00:00Z"})
        done = {r["title"]: r for r in answer["reminders"]}
        self.assertTrue(done["Water the plants"]["done"])
        self.assertIsNotNone(done["Water the plants"]["doneAt"])
        self.assertFalse(done["Call Ann"]["done"])

    def test_the_bridge_completes_what_todoman_wrote_and_todoman_agrees(self):
        self.folders.todoman("new", "-l", "home", "Pay rent")
        rid = self.folders.bridge({"v": 1, "op": "reminders"})["reminders"][0]["id"]
        self.assertTrue(self.folders.bridge({"v": 1, "op": "complete", "id": rid, "done": True})["ok"])
        self.assertEqual(json.loads(self.folders.todoman("--porcelain", "list")), [])
        everything = json.loads(self.folders.todoman("--porcelain", "list", "--status", "ANY"))
        self.assertTrue(everything[0]["completed"])

    def test_an_event_written_by_khal_has_the_same_start_and_end(self):
        self.folders.khal("new", "-a", "work", "2026-11-22", "09:30", "10:45", "Planning")
        self.folders.khal("new", "-a", "work", "2026-11-23", "Day off")
        answer = self.folders.bridge({"v": 1, "op": "events", "from": "2026-11-22T00:00:00+01:00",
                                      "to": "2026-11-25T00:00:00+01:00"})
        events = [(e["title"], e["start"], e["end"], e["allDay"]) for e in answer["events"]]
        self.assertEqual(events, [("Planning", "2026-11-22T08:30:00Z", "2026-11-22T09:45:00Z", False),
                                  ("Day off", "2026-11-22T23:00:00Z", "2026-11-23T23:00:00Z", True)])


class Crashes(unittest.TestCase):
    """A save killed at any point leaves the old file or the new one, whole."""

    def test_killed_saves_never_leave_a_partial_file(self):
        folders = Folders()
        try:
            todo = folders.root / "reminders" / "home" / "rent.ics"
            padding = "X-PADDING:" + "x" * 70 + "\r\n"
            todo.write_text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VTODO\r\n"
                            "UID:rent\r\nSUMMARY:title-0\r\n" + padding * 2000 +
                            "END:VTODO\r\nEND:VCALENDAR\r\n", newline="")
            titles = {"title-0"}
            rng = random.Random(7)
            for attempt in range(1, 41):
                title = f"title-{attempt}"
                titles.add(title)
                request = json.dumps({"v": 1, "op": "update", "id": "rent", "title": title}) + "\n"
                process = subprocess.Popen([BRIDGE], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, env=folders.env)
                process.stdin.write(request.encode())
                process.stdin.close()
                time.sleep(rng.uniform(0, 0.02))
                process.send_signal(signal.SIGKILL)
                process.wait()
                with open(todo, newline="") as file:
                    text = file.read()
                self.assertTrue(text.endswith("END:VTODO\r\nEND:VCALENDAR\r\n"), f"attempt {attempt}")
                self.assertEqual(text.count(padding), 2000)
                summary = next(line for line in text.split("\r\n") if line.startswith("SUMMARY:"))
                self.assertIn(summary[len("SUMMARY:"):], titles)
        finally:
            folders.remove()


if __name__ == "__main__":
    BRIDGE = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
