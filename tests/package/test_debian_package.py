#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Debian package as a user gets it: built by cpack, its contents and declared dependencies
read back with dpkg-deb, accepted by apt, and its programs run from a scratch root.

The package is unpacked into a temporary folder (dpkg -x) rather than installed on the machine
that runs the tests: those are the files an install lays down, and the machine stays as it was.
apt's simulation shows that the declared dependencies resolve.

Usage: test_debian_package.py CPACK CPACK_CONFIG HALVIK_IDENTIFIER
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "desktop"))
from test_notifications import DesktopCase, PrivateBus, wait_until  # noqa: E402

CPACK = None
CPACK_CONFIG = None
IDENTIFIER = None
PACKAGE = None  # the .deb, built once for every test
ROOT = None  # the package unpacked
BUNDLE = "usr/lib/halvik-helpers/Halvik.app"
POSTER_BUNDLE = BUNDLE + "/Contents/Helpers/Halvik Alerts.app"


def run(*command, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, **options)
    assert done.returncode == 0, f"{command}: {done.stdout}{done.stderr}"
    return done.stdout


def build_package(folder):
    run(CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", str(folder))
    built = sorted(folder.glob("halvik-helpers_*.deb"))
    assert len(built) == 1, built
    return built[0]


def depends_packages(field):
    """Package names in a Depends field, alternatives included, versions dropped."""
    return {re.sub(r"[\s(:].*", "", choice.strip()) for part in field.split(",") for choice in part.split("|")}


def library_owner(path):
    """The installed package that holds a library, looked up under both names merged-/usr
    systems give it."""
    real = os.path.realpath(path)
    candidates = {path, real}
    for name in list(candidates):
        if name.startswith("/usr/lib/"):
            candidates.add(name[len("/usr"):])
        elif name.startswith("/lib/"):
            candidates.add("/usr" + name)
    for candidate in sorted(candidates):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return re.sub(r":.*", "", done.stdout.split("\n")[0].split(": ")[0])
    raise AssertionError(f"no package holds {path}")


class Contents(unittest.TestCase):
    def test_both_programs_their_bundle_links_and_pages_are_in_the_package(self):
        listing = run("dpkg-deb", "--contents", str(PACKAGE))
        entries = {}
        for line in listing.splitlines():
            mode, path = line.split()[0], line.split(None, 5)[5]
            entries[path.split(" -> ")[0].removeprefix(".")] = (mode, path.partition(" -> ")[2])
        expected = [
            (f"/{BUNDLE}/Contents/Helpers/halvik-eventkit", "-rwxr-xr-x", ""),
            (f"/{POSTER_BUNDLE}/Contents/MacOS/halvik-alerts", "-rwxr-xr-x", ""),
            (f"/{POSTER_BUNDLE}/Contents/Info.plist", "-rw-r--r--", ""),
            ("/usr/bin/halvik-eventkit", "lrwxrwxrwx", "../lib/halvik-helpers/Halvik.app/Contents/Helpers/halvik-eventkit"),
            ("/usr/bin/halvik-alerts", "lrwxrwxrwx",
             "../lib/halvik-helpers/Halvik.app/Contents/Helpers/Halvik Alerts.app/Contents/MacOS/halvik-alerts"),
            ("/usr/share/man/man1/halvik-eventkit.1", "-rw-r--r--", ""),
            ("/usr/share/man/man1/halvik-alerts.1", "-rw-r--r--", ""),
            ("/usr/share/doc/halvik-helpers/bridge-protocol.schema.json", "-rw-r--r--", ""),
        ]
        for path, mode, target in expected:
            with self.subTest(path=path):
                self.assertEqual(entries.get(path), (mode, target))

    def test_every_library_the_programs_load_comes_from_a_declared_dependency(self):
        fields = run("dpkg-deb", "--field", str(PACKAGE), "Package", "Depends")
        self.assertIn("Package: halvik-helpers", fields)
        declared = depends_packages(re.search(r"^Depends: (.*)$", fields, re.M).group(1))
        self.assertIn("tzdata", declared)
        programs = [p for p in ROOT.rglob("*") if p.is_file() and not p.is_symlink()
                    and p.read_bytes()[:4] == b"\x7fELF"]
        self.assertTrue({"halvik-eventkit", "halvik-alerts"} <= {p.name for p in programs}, programs)
        for program in programs:
            # The libraries the program names itself; theirs are their own packages' business.
            needed = re.findall(r"^\s*NEEDED\s+(\S+)$", run("objdump", "-p", str(program)), re.M)
            listed = run("ldd", str(program))
            found = dict(re.findall(r"^\s*(\S+) => (\S+)", listed, re.M))
            # The dynamic loader is listed by its path alone.
            found.update((os.path.basename(path), path) for path in re.findall(r"^\s*(/\S+) \(0x", listed, re.M))
            self.assertTrue(needed)
            for library in needed:
                with self.subTest(program=program.name, library=library):
                    self.assertIn(library, found)
                    self.assertIn(library_owner(found[library]), declared)

    def test_apt_accepts_the_package_and_its_dependencies(self):
        done = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", str(PACKAGE)],
                              capture_output=True, text=True, timeout=300,
                              env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?i)unmet|broken")


class InstalledPrograms(unittest.TestCase):
    def test_the_bridge_answers_a_status_request_through_its_link(self):
        home = pathlib.Path(tempfile.mkdtemp(prefix="halvik-package-home-"))
        try:
            (home / "data" / "halvik" / "reminders" / "home").mkdir(parents=True, mode=0o700)
            env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
                       XDG_CACHE_HOME=str(home / "cache"), TZ="Europe/Berlin")
            done = subprocess.run([str(ROOT / "usr/bin/halvik-eventkit")], input='{"v":1,"op":"status"}\n',
                                  capture_output=True, text=True, env=env, timeout=60)
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            self.assertEqual(json.loads(done.stdout),
                             {"v": 1, "ok": True, "reminders": "full", "calendars": "not-determined"})
        finally:
            shutil.rmtree(home, ignore_errors=True)


class PosterThroughItsLink(DesktopCase):
    """Started as /usr/bin/halvik-alerts, the poster still finds its bundle, and through it the
    main application that a click opens."""

    def setUp(self):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="halvik-package-desktop-"))
        self.root = self.base / "root"
        shutil.copytree(ROOT, self.root, symlinks=True)
        app = self.root / BUNDLE
        (app / "Contents" / "MacOS").mkdir(parents=True)
        (app / "Contents" / "Info.plist").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            f"<key>CFBundleIdentifier</key><string>{IDENTIFIER}</string>"
            "<key>CFBundleExecutable</key><string>stand-in</string></dict></plist>\n")
        self.opened = self.base / "main-application-ran"
        stand_in = app / "Contents" / "MacOS" / "stand-in"
        stand_in.write_text(f"#!/bin/sh\ntouch '{self.opened}'\n")
        stand_in.chmod(0o755)
        self.poster = str(self.root / "usr/bin/halvik-alerts")
        self.keeper = self.base / "keeper"
        self.keeper.mkdir()
        self.bus = PrivateBus()
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address)
        self.helpers = []

    def test_a_click_opens_the_main_application_around_the_installed_bundle(self):
        self.start_notification_daemon()
        self.assertEqual(self.post(), 0)
        self.emit("ActionInvoked", "us", self.mock_call("org.freedesktop.Notifications", "LastId"), "default")
        self.assertTrue(wait_until(lambda: self.opened.exists()))
        self.assertEqual(json.loads((self.keeper / "open.json").read_text())["thread"], "kitchen-7")


def main():
    global CPACK, CPACK_CONFIG, IDENTIFIER, PACKAGE, ROOT
    CPACK, CPACK_CONFIG, IDENTIFIER = sys.argv[1:4]
    del sys.argv[1:4]
    work = pathlib.Path(tempfile.mkdtemp(prefix="halvik-package-"))
    try:
        PACKAGE = build_package(work / "out")
        ROOT = work / "root"
        run("dpkg-deb", "--extract", str(PACKAGE), str(ROOT))
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        shutil.rmtree(work, ignore_errors=True)
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed or not result.testsRun else 0)


if __name__ == "__main__":
    main()
