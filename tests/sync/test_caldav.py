#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bridge's folders synced with a CalDAV server through vdirsyncer, both ways.

A Radicale server on the loopback address holds one account per test; another client writes
to it directly over HTTP, with ETags, the way a phone or a web calendar would. The server is
started and ended here, by process id; every wait is bounded.

Usage: test_caldav.py BRIDGE_PATH
"""
import base64
import http.client
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

BRIDGE = None
PYTHON = "/usr/bin/python3"  # Debian's, which its radicale package serves
SERVER = None


def wait_until(condition, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class CalDavServer:
    """Radicale with its storage in a temporary folder; it takes any user name, and each user
    sees only their own collections."""

    def __init__(self):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="halvik-caldav-"))
        self.process = None
        self.port = None

    def start(self):
        # The port is free when chosen but could be taken before the server binds it: a
        # server that ends at once is tried again on another port.
        for _ in range(5):
            self.port = free_port()
            config = self.base / "radicale.conf"
            config.write_text(f"[server]\nhosts = 127.0.0.1:{self.port}\n"
                              "[auth]\ntype = none\n[rights]\ntype = owner_only\n"
                              f"[storage]\nfilesystem_folder = {self.base / 'storage'}\n"
                              "[logging]\nlevel = warning\n")
            with open(self.base / "radicale.log", "ab") as log:
                self.process = subprocess.Popen([PYTHON, "-m", "radicale", "--config", str(config)],
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                env=dict(os.environ, HOME=str(self.base)))
            if wait_until(lambda: self.process.poll() is not None or self.answers()) \
                    and self.process.poll() is None:
                return
            self.stop()
        raise RuntimeError("the CalDAV server did not start:\n" + self.log())

    def answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def log(self):
        return (self.base / "radicale.log").read_text(errors="replace")

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.base, ignore_errors=True)


class OtherClient:
    """Another client of the same account, talking plain CalDAV: MKCALENDAR, PUT with
    If-Match, GET, DELETE."""

    def __init__(self, port, user):
        self.port = port
        self.user = user
        token = base64.b64encode(f"{user}:secret".encode()).decode()
        self.auth = {"Authorization": "Basic " + token}

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers={**self.auth, **(headers or {})})
            response = connection.getresponse()
            return response.status, response.getheader("ETag"), response.read().decode()
        finally:
            connection.close()

    def make_collection(self, name, title, colour, component):
        body = ('<?xml version="1.0" encoding="utf-8"?>'
                '<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" '
                'xmlns:I="http://apple.com/ns/ical/"><D:set><D:prop>'
                f"<D:displayname>{title}</D:displayname><I:calendar-color>{colour}</I:calendar-color>"
                f'<C:supported-calendar-component-set><C:comp name="{component}"/>'
                "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>")
        status, _, text = self.request("MKCALENDAR", f"/{self.user}/{name}/", body,
                                       {"Content-Type": "application/xml"})
        assert status == 201, (status, text)

    def put(self, collection, uid, text, etag=None):
        headers = {"Content-Type": "text/calendar; charset=utf-8"}
        headers["If-Match" if etag else "If-None-Match"] = etag or "*"
        status, new_etag, answer = self.request("PUT", f"/{self.user}/{collection}/{uid}.ics",
                                                text.encode(), headers)
        assert status in (201, 204), (status, answer)
        return new_etag

    def get(self, collection, uid):
        status, etag, text = self.request("GET", f"/{self.user}/{collection}/{uid}.ics")
        assert status == 200, (status, text)
        return text, etag

    def delete(self, collection, uid, etag):
        status, _, text = self.request("DELETE", f"/{self.user}/{collection}/{uid}.ics",
                                       headers={"If-Match": etag})
        assert status in (200, 204), (status, text)

    def uids(self, collection):
        status, _, text = self.request("PROPFIND", f"/{self.user}/{collection}/",
                                       '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>',
                                       {"Depth": "1", "Content-Type": "application/xml"})
        assert status == 207, (status, text)
        hrefs = [h.text for h in ElementTree.fromstring(text).iter("{DAV:}href")]
        return sorted(pathlib.PurePosixPath(h).stem for h in hrefs if h.endswith(".ics"))


def unfolded(text):
    return re.sub(r"\r?\n[ \t]", "", text)


def todo(uid, title, extra=""):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other client//EN\r\nBEGIN:VTODO\r\n"
            f"UID:{uid}\r\nDTSTAMP:20261101T090000Z\r\nSUMMARY:{title}\r\n{extra}"
            "END:VTODO\r\nEND:VCALENDAR\r\n")


class Account:
    """One user's bridge store, vdirsyncer set up for it as the README shows, and the same
    user's account on the server."""

    def __init__(self, server, user, made_by_request=False):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="halvik-sync-"))
        self.data = self.base / "data"
        self.env = dict(os.environ, XDG_DATA_HOME=str(self.data), TZ="Europe/Berlin",
                        HOME=str(self.base), XDG_CONFIG_HOME=str(self.base / "config"),
                        XDG_CACHE_HOME=str(self.base / "cache"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for kind in ("reminders", "calendars"):
            if made_by_request:  # the main application asked for access before sync was set up
                self.bridge({"v": 1, "op": "request", "service": kind})
            else:
                (self.data / "halvik" / kind).mkdir(parents=True, mode=0o700)
        self.client = OtherClient(server.port, user)
        self.client.make_collection("tasks", "Tasks", "#2a7ae2ff", "VTODO")
        self.client.make_collection("work", "Work", "#e24a2aff", "VEVENT")
        self.config = self.base / "vdirsyncer.conf"
        self.config.write_text(vdirsyncer_config(self.data / "halvik", self.base / "status",
                                                 f"http://127.0.0.1:{server.port}/", user))
        # The local folders do not exist yet: discovery asks before it creates each one.
        discovered = self.vdirsyncer("discover", answers="y\n" * 4)
        assert discovered.returncode == 0, discovered.stdout
        metadata = self.vdirsyncer("metasync")
        assert metadata.returncode == 0, metadata.stdout

    def vdirsyncer(self, *args, answers=""):
        return subprocess.run(["vdirsyncer", "--config", str(self.config), *args], input=answers,
                              capture_output=True, text=True, env=self.env, timeout=120)

    def sync(self):
        done = self.vdirsyncer("sync")
        assert done.returncode == 0, done.stdout + done.stderr
        return done

    def bridge(self, request):
        done = subprocess.run([BRIDGE], input=json.dumps(request) + "\n", capture_output=True,
                              text=True, env=self.env, timeout=60)
        assert done.stderr == "", done.stderr
        answer = json.loads(done.stdout)
        assert answer["ok"], answer
        return answer

    def reminders(self):
        answer = self.bridge({"v": 1, "op": "reminders", "completedSince": "2000-01-01T00:00:00Z"})
        return {r["id"]: r for r in answer["reminders"]}

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


def vdirsyncer_config(store, status, url, user):
    """The configuration the README shows, with this test's folders and server filled in."""
    sections = [f'[general]\nstatus_path = "{status}/"\n']
    for kind, collection, item_type in [("reminders", "tasks", "VTODO"), ("calendars", "work", "VEVENT")]:
        sections.append(
            f'[pair halvik_{kind}]\na = "halvik_{kind}_local"\nb = "halvik_{kind}_remote"\n'
            f'collections = ["{collection}"]\nmetadata = ["displayname", "color"]\n\n'
            f'[storage halvik_{kind}_local]\ntype = "filesystem"\npath = "{store}/{kind}/"\n'
            'fileext = ".ics"\n\n'
            f'[storage halvik_{kind}_remote]\ntype = "caldav"\nurl = "{url}"\n'
            f'username = "{user}"\npassword = "secret"\nitem_types = ["{item_type}"]\n')
    return "\n".join(sections)


class Sync(unittest.TestCase):
    def setUp(self):
        self.account = Account(SERVER, self.id().rsplit(".", 1)[-1].replace("_", "-"))
        self.client = self.account.client

    def tearDown(self):
        self.account.remove()

    def test_collections_come_from_the_server_with_their_titles_and_colours(self):
        answer = self.account.bridge({"v": 1, "op": "lists"})
        self.assertEqual([(c["id"], c["title"], c.get("color")) for c in answer["lists"]],
                         [("tasks", "Tasks", "#2a7ae2")])
        self.assertEqual([(c["id"], c["title"], c.get("color")) for c in answer["calendars"]],
                         [("work", "Work", "#e24a2a")])

    def test_what_the_bridge_adds_completes_and_changes_reaches_the_server(self):
        milk = self.account.bridge({"v": 1, "op": "add", "title": "Buy milk", "due": "2026-11-22"})["id"]
        rent = self.account.bridge({"v": 1, "op": "add", "title": "Pay rent"})["id"]
        self.account.sync()
        self.assertEqual(self.client.uids("tasks"), sorted([milk, rent]))
        self.assertIn("SUMMARY:Buy milk", self.client.get("tasks", milk)[0])

        self.account.bridge({"v": 1, "op": "complete", "id": milk, "done": True})
        self.account.bridge({"v": 1, "op": "update", "id": rent, "title": "Pay the rent", "due": "2026-12-01"})
        self.account.sync()
        milk_text = unfolded(self.client.get("tasks", milk)[0])
        self.assertIn("STATUS:COMPLETED", milk_text)
        self.assertRegex(milk_text, r"\nCOMPLETED[:;]")
        rent_text = unfolded(self.client.get("tasks", rent)[0])
        self.assertIn("SUMMARY:Pay the rent", rent_text)
        self.assertRegex(rent_text, r"\nDUE;VALUE=DATE:20261201\r?\n")

    def test_new_reminders_go_to_the_synced_list_when_a_request_made_the_store(self):
        self.account.remove()
        self.account = Account(SERVER, "made-by-request", made_by_request=True)
        self.client = self.account.client
        lists = self.account.bridge({"v": 1, "op": "lists"})["lists"]
        self.assertEqual([(c["id"], c.get("default")) for c in lists], [("tasks", True), ("reminders", None)])
        milk = self.account.bridge({"v": 1, "op": "add", "title": "Buy milk"})["id"]
        self.account.sync()
        self.assertEqual(self.client.uids("tasks"), [milk])

    def test_what_another_client_changes_reaches_the_bridges_answers(self):
        etag = self.client.put("tasks", "plants", todo("plants", "Water the plants", "DUE;VALUE=DATE:20261122\r\n"))
        gone_etag = self.client.put("tasks", "gone", todo("gone", "Soon gone"))
        self.client.put("work", "planning", (
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other client//EN\r\nBEGIN:VEVENT\r\n"
            "UID:planning\r\nDTSTAMP:20261101T090000Z\r\nSUMMARY:Planning\r\n"
            "DTSTART;TZID=Europe/Berlin:20261122T093000\r\nDTEND;TZID=Europe/Berlin:20261122T104500\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n"))
        self.account.sync()
        self.assertEqual({i: (r["title"], r["due"]) for i, r in self.account.reminders().items()},
                         {"plants": ("Water the plants", "2026-11-22"), "gone": ("Soon gone", None)})
        events = self.account.bridge({"v": 1, "op": "events", "from": "2026-11-22T00:00:00+01:00",
                                      "to": "2026-11-23T00:00:00+01:00"})["events"]
        self.assertEqual([(e["title"], e["calendar"], e["start"], e["end"]) for e in events],
                         [("Planning", "work", "2026-11-22T08:30:00Z", "2026-11-22T09:45:00Z")])

        self.client.put("tasks", "plants", todo("plants", "Water the plants",
                                                "STATUS:COMPLETED\r\nCOMPLETED:20261121T170000Z\r\n"), etag)
        self.client.delete("tasks", "gone", gone_etag)
        self.account.sync()
        plants = self.account.reminders()
        self.assertEqual(list(plants), ["plants"])
        self.assertTrue(plants["plants"]["done"])
        self.assertEqual(plants["plants"]["doneAt"], "2026-11-21T17:00:00Z")

    def test_properties_the_bridge_does_not_know_survive_the_round_trip(self):
        unknown = ("CATEGORIES:Home,Garden\r\nX-OTHER-CLIENT-COLOUR:green\r\n"
                   "DESCRIPTION:A long note that the other client wrapped over several lines so "
                   "that it folds\r\n")
        alarm = ("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Plants\r\n"
                 "TRIGGER:-PT15M\r\nEND:VALARM\r\n")
        self.client.put("tasks", "plants", todo("plants", "Water the plants", unknown + alarm))
        self.account.sync()
        self.account.bridge({"v": 1, "op": "update", "id": "plants", "title": "Water all plants",
                             "due": "2026-11-23"})
        self.account.bridge({"v": 1, "op": "complete", "id": "plants", "done": True})
        self.account.sync()
        text = unfolded(self.client.get("tasks", "plants")[0])
        self.assertIn("SUMMARY:Water all plants", text)
        self.assertIn("STATUS:COMPLETED", text)
        for line in ["CATEGORIES:Home,Garden", "X-OTHER-CLIENT-COLOUR:green",
                     "DESCRIPTION:A long note that the other client wrapped over several lines so that it folds",
                     "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M", "END:VALARM"]:
            with self.subTest(line=line):
                self.assertIn(line + "\r\n", text)

    def test_a_change_made_on_both_sides_at_once_loses_neither(self):
        etag = self.client.put("tasks", "rent", todo("rent", "Pay rent"))
        self.account.sync()
        self.account.bridge({"v": 1, "op": "update", "id": "rent", "title": "Pay rent (bridge)"})
        self.client.put("tasks", "rent", todo("rent", "Pay rent (phone)"), etag)

        # Without a conflict rule vdirsyncer stops on the item and says so, every time, until a
        # person resolves it; each side keeps its own version meanwhile.
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                done = self.account.vdirsyncer("sync")
                self.assertNotEqual(done.returncode, 0)
                self.assertRegex(done.stdout + done.stderr, r"(?i)conflict(.|\n)*Item ID: rent")
                self.assertEqual(self.account.reminders()["rent"]["title"], "Pay rent (bridge)")
                self.assertIn("SUMMARY:Pay rent (phone)", self.client.get("tasks", "rent")[0])


def main():
    global BRIDGE, SERVER
    BRIDGE = sys.argv.pop(1)
    SERVER = CalDavServer()
    try:
        SERVER.start()
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        SERVER.remove()
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed or not result.testsRun else 0)


if __name__ == "__main__":
    main()
