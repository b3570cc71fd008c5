#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The poster on a real message bus: a private dbus-daemon, a mock notification service, and
one real notification server (dunst under Xvfb). Every helper process is started and ended
here, by process id.

Usage: test_notifications.py INSTALL_PREFIX HALVIK_IDENTIFIER
"""
import json
import os
import pathlib
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

PREFIX = None
IDENTIFIER = None
PYTHON = "/usr/bin/python3"  # Debian's, which its python3-dbusmock serves


def wait_until(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


class PrivateBus:
    def __init__(self):
        config = pathlib.Path(__file__).with_name("session-bus.conf")
        self.process = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        self.process.stdout.close()

    def stop(self):
        os.kill(self.process.pid, signal.SIGTERM)
        self.process.wait()


class DesktopCase(unittest.TestCase):
    """A main application with the poster inside it, on a private bus."""

    def setUp(self):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="halvik-desktop-"))
        app = self.base / "Halvik.app"
        shutil.copytree(PREFIX / "Halvik.app", app)
        (app / "Contents" / "MacOS").mkdir(parents=True)
        (app / "Contents" / "Info.plist").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            f"<key>CFBundleIdentifier</key><string>{IDENTIFIER}</string>"
            "<key>CFBundleExecutable</key><string>stand-in</string></dict></plist>\n")
        self.opened = self.base / "main-application-ran"
        stand_in = app / "Contents" / "MacOS" / "stand-in"
        # The stand-in notes which descriptors it was given before it says it ran.
        self.inherited = self.base / "main-application-descriptors"
        stand_in.write_text(f"#!/bin/sh\nls -l /proc/$$/fd > '{self.inherited}'\ntouch '{self.opened}'\n")
        stand_in.chmod(0o755)
        self.poster = str(app / "Contents" / "Helpers" / "Halvik Alerts.app" / "Contents" / "MacOS" / "halvik-alerts")
        self.keeper = self.base / "keeper"
        self.keeper.mkdir()
        self.bus = PrivateBus()
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address)
        self.helpers = []

    def tearDown(self):
        for pid in self.waiting_processes():
            os.kill(pid, signal.SIGKILL)
        for helper in self.helpers:
            os.kill(helper.pid, signal.SIGTERM)
            helper.wait()
        self.bus.stop()
        shutil.rmtree(self.base, ignore_errors=True)

    def waiting_processes(self):
        pids = []
        for entry in pathlib.Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and (entry / "cmdline").read_bytes().startswith(self.poster.encode()):
                    if (entry / "stat").read_text().split()[2] != "Z":
                        pids.append(int(entry.name))
            except OSError:
                pass
        return pids

    def start_mock(self, *arguments):
        mock = subprocess.Popen([PYTHON, "-m", "dbusmock", *arguments], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(mock)
        self.assertTrue(wait_until(lambda: self.service_answers()))
        return mock

    def service_answers(self):
        return self.call_service("org.freedesktop.DBus.Peer", "Ping").returncode == 0

    def mock_call(self, interface, method, *args):
        """Calls a method of the mock service through Debian's python3-dbus."""
        done = self.call_service(interface, method, *args)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def call_service(self, interface, method, *args, name="org.freedesktop.Notifications",
                     path="/org/freedesktop/Notifications"):
        script = ("import dbus, json, sys\n"
                  f"o = dbus.SessionBus().get_object({name!r}, {path!r})\n"
                  f"r = o.get_dbus_method({method!r}, {interface!r})(*json.loads(sys.argv[1]))\n"
                  "print(json.dumps(r, default=str))\n")
        return subprocess.run([PYTHON, "-c", script, json.dumps(args)], env=self.env, capture_output=True, text=True)

    def start_notification_daemon(self, capabilities="actions body sound"):
        mock = self.start_mock("--template", "notification_daemon", "-p", json.dumps({"capabilities": capabilities}))
        # Ids the tests can read back rather than guess.
        self.mock_call("org.freedesktop.DBus.Mock", "AddMethod", "org.freedesktop.Notifications", "Notify",
                       "susssasa{sv}i", "u",
                       "ret = self.next_id + 40\nself.next_id += 3\nself.last_id = ret")
        self.mock_call("org.freedesktop.DBus.Mock", "AddMethod", "org.freedesktop.Notifications", "LastId",
                       "", "u", "ret = self.last_id")
        return mock

    def emit(self, name, signature, *args):
        self.mock_call("org.freedesktop.DBus.Mock", "EmitSignal", "org.freedesktop.Notifications", name,
                       signature, list(args))

    def post(self, *extra, keeper=None, **how):
        done = subprocess.run([self.poster, "post", "--title", "Dinner", "--subtitle", "Kitchen",
                               "--body", "Soup <hot> & ready", "--thread", "kitchen-7",
                               "--keeper", keeper or str(self.keeper), *extra],
                              env=self.env, capture_output=True, timeout=30, **how)
        self.assertEqual(done.stdout + done.stderr, b"")
        return done.returncode



class MockService(DesktopCase):
    """The poster against python3-dbusmock's notification service."""

    def test_a_post_carries_its_content_and_the_default_action(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        calls = [c for c in self.mock_call("org.freedesktop.DBus.Mock", "GetCalls") if c[1] == "Notify"]
        self.assertEqual(len(calls), 1)
        app, replaces, icon, summary, body, actions, hints, timeout = calls[0][2]
        self.assertEqual((app, replaces, summary, body), ("Halvik", 0, "Dinner", "Kitchen\nSoup <hot> & ready"))
        self.assertEqual(actions, ["default", "Open"])
        self.assertEqual(hints, {"sound-name": "message-new-instant", "desktop-entry": IDENTIFIER})

    def test_markup_is_escaped_and_no_sound_is_asked_of_a_silent_service(self):
        self.start_notification_daemon("actions body body-markup")
        self.assertEqual(self.post(), 0)
        call = [c for c in self.mock_call("org.freedesktop.DBus.Mock", "GetCalls") if c[1] == "Notify"][0]
        self.assertEqual(call[2][4], "Kitchen\nSoup &lt;hot&gt; &amp; ready")
        self.assertEqual(call[2][6], {"desktop-entry": IDENTIFIER})

    def test_a_click_writes_the_click_file_and_opens_the_main_application(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        own_id = self.mock_call("org.freedesktop.Notifications", "LastId")
        self.emit("ActionInvoked", "us", own_id + 1, "default")  # another program's notification
        time.sleep(0.3)
        self.assertFalse((self.keeper / "open.json").exists())
        self.assertEqual(len(self.waiting_processes()), 1)
        self.emit("ActionInvoked", "us", own_id, "default")
        self.assertTrue(wait_until(lambda: self.opened.exists()))
        click = json.loads((self.keeper / "open.json").read_text())
        self.assertEqual(set(click), {"thread", "at"})
        self.assertEqual(click["thread"], "kitchen-7")
        self.assertEqual(stat.S_IMODE((self.keeper / "open.json").stat().st_mode), 0o600)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_the_wait_holds_nothing_of_whoever_started_the_launch(self):
        self.start_notification_daemon()
        reader, writer = os.pipe()
        try:
            self.assertEqual(self.post(pass_fds=[writer], close_fds=True, cwd=self.base), 0)
            os.close(writer)
            # The launch has ended; the waiting process must not keep the pipe open.
            self.assertEqual(len(self.waiting_processes()), 1)
            ready, _, _ = select.select([reader], [], [], 10)
            self.assertEqual(ready, [reader])
            self.assertEqual(os.read(reader, 1), b"")
            waiting = self.waiting_processes()[0]
            self.assertEqual(os.readlink(f"/proc/{waiting}/cwd"), "/")
            pipe_inode = os.fstat(reader).st_ino
            self.emit("ActionInvoked", "us", self.mock_call("org.freedesktop.Notifications", "LastId"), "default")
            self.assertTrue(wait_until(lambda: self.opened.exists()))
            self.assertNotIn(f"pipe:[{pipe_inode}]", self.inherited.read_text())
        finally:
            os.close(reader)

    def test_a_keeper_named_by_bytes_that_are_not_utf8_gets_its_click_file(self):
        self.start_notification_daemon()
        keeper = os.fsencode(self.base) + b"/keeper-\xff\xfe"
        os.mkdir(keeper)
        self.assertEqual(self.post(keeper=keeper), 0)
        self.emit("ActionInvoked", "us", self.mock_call("org.freedesktop.Notifications", "LastId"), "default")
        self.assertTrue(wait_until(lambda: self.opened.exists()))
        with open(keeper + b"/open.json", "rb") as click:
            self.assertEqual(json.loads(click.read())["thread"], "kitchen-7")

    def test_closing_the_notification_ends_the_wait_without_a_file(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        self.emit("NotificationClosed", "uu", self.mock_call("org.freedesktop.Notifications", "LastId"), 2)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))
        self.assertFalse((self.keeper / "open.json").exists())
        self.assertFalse(self.opened.exists())

    def test_the_wait_ends_when_the_bus_goes_away(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        self.assertEqual(len(self.waiting_processes()), 1)
        self.bus.stop()
        self.bus = PrivateBus()  # for tearDown
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_the_wait_ends_when_the_service_goes(self):
        mock = self.start_notification_daemon()
        for thread in ("one", "two"):
            self.assertEqual(self.post("--thread", thread), 0)
        self.assertEqual(len(self.waiting_processes()), 2)
        os.kill(mock.pid, signal.SIGTERM)
        mock.wait()
        self.helpers.remove(mock)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_a_service_without_actions_is_not_waited_on(self):
        self.start_notification_daemon("body sound")
        self.assertEqual(self.post(), 0)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_without_a_service_notifications_are_not_allowed(self):
        self.assertEqual(self.post(), 2)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + str(self.base / "no-bus")
        self.assertEqual(self.post(), 2)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_a_service_that_refuses_gives_status_3(self):
        self.start_mock("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                        "org.freedesktop.Notifications")
        for name, in_sig, out_sig, code in [
                ("GetServerInformation", "", "ssss", "ret = ('refuser', 'test', '1', '1.2')"),
                ("GetCapabilities", "", "as", "ret = []"),
                ("Notify", "susssasa{sv}i", "u",
                 "raise dbus.exceptions.DBusException('no', name='org.freedesktop.DBus.Error.Failed')")]:
            self.mock_call("org.freedesktop.DBus.Mock", "AddMethod", "org.freedesktop.Notifications",
                           name, in_sig, out_sig, code)
        self.assertEqual(self.post(), 3)
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))


class DesktopEntry(DesktopCase):
    """A main application installed only as a desktop entry, not around the poster: a click
    starts it the way the desktop entry says."""

    def setUp(self):
        super().setUp()
        (self.base / "Halvik.app" / "Contents" / "Info.plist").unlink()
        applications = self.base / "data" / "applications"
        applications.mkdir(parents=True)
        (self.base / "no-system-data").mkdir()
        self.env.update(XDG_DATA_HOME=str(self.base / "data"), XDG_DATA_DIRS=str(self.base / "no-system-data"))
        self.entry = applications / f"{IDENTIFIER}.desktop"
        self.stand_in = self.base / "Halvik.app" / "Contents" / "MacOS" / "stand-in"

    def click_own_notification(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        self.emit("ActionInvoked", "us", self.mock_call("org.freedesktop.Notifications", "LastId"), "default")

    def test_a_click_starts_the_entrys_exec_line(self):
        self.entry.write_text(f"[Desktop Entry]\nType=Application\nName=Halvik\nExec={self.stand_in}\n")
        self.click_own_notification()
        self.assertTrue(wait_until(lambda: self.opened.exists()))
        self.assertEqual(json.loads((self.keeper / "open.json").read_text())["thread"], "kitchen-7")
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))

    def test_a_click_activates_a_dbus_activatable_entry_over_the_bus(self):
        self.entry.write_text(f"[Desktop Entry]\nType=Application\nName=Halvik\nExec={self.stand_in}\n"
                              "DBusActivatable=true\n")
        path = "/" + IDENTIFIER.replace(".", "/").replace("-", "_")
        application = dict(name=IDENTIFIER, path=path)
        self.helpers.append(subprocess.Popen([PYTHON, "-m", "dbusmock", IDENTIFIER, path, "org.freedesktop.Application"],
                                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.assertTrue(wait_until(lambda: self.call_service("org.freedesktop.DBus.Peer", "Ping",
                                                             **application).returncode == 0))
        self.assertEqual(self.call_service("org.freedesktop.DBus.Mock", "AddMethod", "org.freedesktop.Application",
                                           "Activate", "a{sv}", "", "", **application).returncode, 0)
        self.click_own_notification()
        activated = lambda: json.loads(self.call_service("org.freedesktop.DBus.Mock", "GetCalls",  # noqa: E731
                                                         **application).stdout or "[]")
        self.assertTrue(wait_until(lambda: [c[1] for c in activated()] == ["Activate"]))
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))
        self.assertFalse(self.opened.exists())  # not started a second time by its Exec line

    def test_without_an_entry_a_click_still_writes_its_file(self):
        self.click_own_notification()
        self.assertTrue(wait_until(lambda: (self.keeper / "open.json").exists()))
        self.assertTrue(wait_until(lambda: not self.waiting_processes()))
        self.assertFalse(self.opened.exists())


class RealServer(DesktopCase):
    """dunst, a real notification server, on a virtual display: a post shows, a click opens."""

    def test_dunst_shows_the_post_and_a_click_opens_the_main_application(self):
        display = ":%d" % (90 + os.getpid() % 100)
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(xvfb)
        self.env["DISPLAY"] = display
        self.assertTrue(wait_until(lambda: pathlib.Path(f"/tmp/.X11-unix/X{display[1:]}").exists()))
        config = self.base / "dunstrc"
        config.write_text("[global]\n    mouse_left_click = do_action\n")
        dunst = subprocess.Popen(["dunst", "-config", str(config)], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(dunst)
        self.assertTrue(wait_until(lambda: subprocess.run(["dunstctl", "is-paused"], env=self.env,
                                                          capture_output=True).returncode == 0))
        self.assertEqual(self.post(), 0)
        shown = subprocess.run(["dunstctl", "count", "displayed"], env=self.env, capture_output=True, text=True)
        self.assertEqual(shown.stdout.strip(), "1")
        subprocess.run(["dunstctl", "action", "0"], env=self.env, check=True)
        self.assertTrue(wait_until(lambda: self.opened.exists()))
        self.assertEqual(json.loads((self.keeper / "open.json").read_text())["thread"], "kitchen-7")


if __name__ == "__main__":
    PREFIX = pathlib.Path(sys.argv.pop(1))
    IDENTIFIER = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
