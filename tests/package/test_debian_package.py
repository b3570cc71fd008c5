#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Debian packages as a user gets them: built by cpack, checked by lintian, their contents
and declared dependencies read back with dpkg-deb, accepted by apt, and their programs run
from a scratch root.

Each package is unpacked into a temporary folder (dpkg -x) rather than installed on the
machine that runs the tests: those are the files an install lays down, and the machine stays
as it was. apt's simulation shows that the declared dependencies resolve.

Usage: test_debian_package.py CPACK CPACK_CONFIG HALVIK_IDENTIFIER HALVIK_BUNDLE_DIR
"""
import gzip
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
PACKAGES = {}  # every .deb the build makes, by package name, built once for every test
PACKAGE = None  # halvik-helpers
ROOT = None  # halvik-helpers unpacked
BUNDLE = None  # Halvik.app, below the root
POSTER_BUNDLE = None


def run(*command, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, **options)
    assert done.returncode == 0, f"{command}: {done.stdout}{done.stderr}"
    return done.stdout


def build_packages(folder):
    run(CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", str(folder))
    built = {run("dpkg-deb", "--field", str(deb), "Package").strip(): deb for deb in folder.glob("*.deb")}
    assert "halvik-helpers" in built, built
    return built


def dpkg_size(root):
    """The Installed-Size dpkg-gencontrol gives a tree: files and links in KiB rounded up,
    folders one each."""
    size = 0
    for folder, folders, files in os.walk(root):
        size += len(folders)
        for name in files:
            size += max(1, -(-os.lstat(os.path.join(folder, name)).st_size // 1024))
    return size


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


class EveryPackage(unittest.TestCase):
    def test_lintian_finds_no_error_or_warning(self):
        for name, deb in PACKAGES.items():
            with self.subTest(package=name):
                done = subprocess.run(["lintian", "--info", "--display-info", "--no-tag-display-limit", str(deb)],
                                      capture_output=True, text=True, timeout=600)
                tags = [line for line in done.stdout.splitlines() if re.match(r"^[EWI]: ", line)]
                self.assertEqual([t for t in tags if not t.startswith("I: ")], [], done.stdout + done.stderr)
                # Stripped as Debian strips, and built with its hardening flags.
                self.assertEqual([t for t in tags if re.search(r": (hardening-|binary-has-unneeded-section)", t)], [])

    def test_it_ships_its_copyright_and_changelog_and_says_how_big_it_is(self):
        for name, deb in PACKAGES.items():
            with self.subTest(package=name):
                root = ROOT.parent / f"unpacked-{name}"
                run("dpkg-deb", "--extract", str(deb), str(root))
                doc = root / "usr/share/doc" / name
                self.assertTrue((doc / "copyright").read_text().startswith(
                    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
                version = run("dpkg-deb", "--field", str(deb), "Version").strip()
                with gzip.open(doc / "changelog.gz", "rt") as changelog:
                    self.assertTrue(changelog.readline().startswith(f"halvik-helpers ({version}) "))
                declared = int(run("dpkg-deb", "--field", str(deb), "Installed-Size"))
                self.assertEqual(declared, dpkg_size(root))


class Contents(unittest.TestCase):
    def test_both_programs_their_bundle_links_and_pages_are_in_the_package(self):
        listing = run("dpkg-deb", "--contents", str(PACKAGE))
        entries = {}
        for line in listing.splitlines():
            mode, path = line.split()[0], line.split(None, 5)[5]
            entries[path.split(" -> ")[0].removeprefix(".")] = (mode, path.partition(" -> ")[2])
        from_bin = os.path.relpath(f"/{BUNDLE}", "/usr/bin")
        expected = [
            (f"/{BUNDLE}/Contents/Helpers/halvik-eventkit", "-rwxr-xr-x", ""),
            (f"/{POSTER_BUNDLE}/Contents/MacOS/halvik-alerts", "-rwxr-xr-x", ""),
            (f"/{POSTER_BUNDLE}/Contents/Info.plist", "-rw-r--r--", ""),
            ("/usr/bin/halvik-eventkit", "lrwxrwxrwx", f"{from_bin}/Contents/Helpers/halvik-eventkit"),
            ("/usr/bin/halvik-alerts", "lrwxrwxrwx",
             f"{from_bin}/Contents/Helpers/Halvik Alerts.app/Contents/MacOS/halvik-alerts"),
            ("/usr/share/man/man1/halvik-eventkit.1.gz", "-rw-r--r--", ""),
            ("/usr/share/man/man1/halvik-alerts.1.gz", "-rw-r--r--", ""),
            ("/usr/share/doc/halvik-helpers/bridge-protocol.schema.json", "-rw-r--r--", ""),
        ]
        for path, mode, target in expected:
            with self.subTest(path=path):
                self.assertEqual(entries.get(path), (mode, target))

    def test_the_pages_name_the_files_where_the_package_puts_them(self):
        for page in ("halvik-eventkit.1.gz", "halvik-alerts.1.gz"):
            with self.subTest(page=page), gzip.open(ROOT / "usr/share/man/man1" / page, "rt") as text:
                content = text.read()
                self.assertNotIn("@HALVIK_", content)
                self.assertIn(f"/{BUNDLE}", content.replace("\\-", "-"))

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
            if program.name == "halvik-alerts":
                # Loaded by the poster itself, for a click, from where the loader would find it.
                needed.append("libgio-2.0.so.0")
                found.update(re.findall(r"^\s*(libgio-2\.0\.so\.0) \([^)]*\) => (\S+)$",
                                        run("ldconfig", "-p"), re.M))
            for library in needed:
                with self.subTest(program=program.name, library=library):
                    self.assertIn(library, found)
                    self.assertIn(library_owner(found[library]), declared)

    def test_the_calendar_service_store_comes_in_a_package_of_its_own(self):
        service = PACKAGES.get("halvik-helpers-calendar-service")
        if service is None:
            self.skipTest("built without the calendar service's store")
        module = f"/{BUNDLE}/Contents/Helpers/halvik-eventkit-calendar-service.so"
        self.assertNotIn(module, run("dpkg-deb", "--contents", str(PACKAGE)))
        self.assertIn("." + module, run("dpkg-deb", "--contents", str(service)))
        fields = run("dpkg-deb", "--field", str(service), "Depends")
        declared = depends_packages(fields.removeprefix("Depends: "))
        self.assertIn(f"halvik-helpers (= {run('dpkg-deb', '--field', str(PACKAGE), 'Version').strip()})", fields)
        # The service's client libraries come with this package, never with the first.
        self.assertIn("libecal-2.0-2", declared)
        first = run("dpkg-deb", "--field", str(PACKAGE), "Depends")
        self.assertNotIn("libecal", first)
        self.assertNotIn("libedataserver", first)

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
    global CPACK, CPACK_CONFIG, IDENTIFIER, PACKAGES, PACKAGE, ROOT, BUNDLE, POSTER_BUNDLE
    CPACK, CPACK_CONFIG, IDENTIFIER, bundle_dir = sys.argv[1:5]
    del sys.argv[1:5]
    BUNDLE = os.path.normpath(f"usr/{bundle_dir}/Halvik.app")
    POSTER_BUNDLE = BUNDLE + "/Contents/Helpers/Halvik Alerts.app"
    work = pathlib.Path(tempfile.mkdtemp(prefix="halvik-package-"))
    try:
        PACKAGES = build_packages(work / "out")
        PACKAGE = PACKAGES["halvik-helpers"]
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
