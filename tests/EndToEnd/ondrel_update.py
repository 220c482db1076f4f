#!/usr/bin/python3
"""The updater on the real program: an old build in its install layout takes a newer signed
release from a feed on 127.0.0.1, switches to it and relaunches; a new build that passes its
start check but cannot start gives way to the old one again.

Run inside its own dbus-run-session and scripts/with-keyring, like ondrel_e2e.py. The program must
be built with ONDREL_UPDATE_TEST_ENVIRONMENT, so that it takes the update key this script makes at
run time, and its build number and version, from the environment: the same program serves as the
old build and, through a small start script that names another build, as the new one.
"""

import base64
import glob
import hashlib
import http.server
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

from ondrel_e2e import Failure, main, showing_window_saying, wait_for

OLD_BUILD, OLD_VERSION = 10, "1.2"
NEW_BUILD, NEW_VERSION = 11, "1.3"
# The download, the unpacking of a whole program and its start check take a while on a busy
# machine under the sanitizers.
INSTALL_TIMEOUT = 180.0

GOOD_START = """#!/bin/sh
export ONDREL_TEST_BUILD_NUMBER=%d ONDREL_TEST_SHORT_VERSION=%s
exec "$(dirname "$0")/ondrel-program" "$@"
""" % (NEW_BUILD, NEW_VERSION)

# Answers the start check, then fails at every real start.
BROKEN_START = """#!/bin/sh
[ "$1" = --self-check ] && exit 0
echo "this build cannot start" >&2
exit 1
"""


class UpdateServer:
    """The feed and the archive on 127.0.0.1 over plain http; remembers every path asked for."""

    def __init__(self):
        self.files = {}
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                path = server.files.get(self.path)
                if path is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(os.path.getsize(path)))
                self.end_headers()
                with open(path, "rb") as source:
                    shutil.copyfileobj(source, self.wfile)

            def log_message(self, *arguments):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def count(self, path):
        return self.requests.count(path)

    def stop(self):
        self.httpd.shutdown()


class Release:
    """A key pair made for this run, and the newer release signed with it."""

    def __init__(self, folder):
        self.folder = folder
        self.key = Ed25519PrivateKey.generate()
        self.public_hex = self.key.public_key().public_bytes(
            serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex()

    def archive(self, start_script, program=None):
        """A .tar.xz of bin/ondrel, the given start script, and bin/ondrel-program if given."""
        path = os.path.join(self.folder, "%d.tar.xz" % NEW_BUILD)
        with tarfile.open(path, "w:xz", preset=0) as archive:
            folder = tarfile.TarInfo("bin")
            folder.type, folder.mode = tarfile.DIRTYPE, 0o755
            archive.addfile(folder)
            script = start_script.encode()
            entry = tarfile.TarInfo("bin/ondrel")
            entry.size, entry.mode = len(script), 0o755
            archive.addfile(entry, fileobj=io.BytesIO(script))
            if program:
                archive.add(program, arcname="bin/ondrel-program")
        return path

    def feed(self, archive_url, archive_path):
        # The signed manifest: version, build and the archive's SHA-256, as the release step
        # writes it.
        digest = hashlib.sha256()
        with open(archive_path, "rb") as source:
            for block in iter(lambda: source.read(1 << 20), b""):
                digest.update(block)
        digest = digest.hexdigest()
        manifest = ("Ondrel update\nversion: %s\nbuild: %d\nsha256: %s\n"
                    % (NEW_VERSION, NEW_BUILD, digest)).encode()
        signature = base64.b64encode(self.key.sign(manifest)).decode()
        return ('<?xml version="1.0"?><rss version="2.0" '
                'xmlns:vc="https://ondrel.example/update-feed"><channel><item>'
                "<title>Ondrel %s</title><vc:shortVersion>%s</vc:shortVersion>"
                "<vc:build>%d</vc:build><vc:signature>%s</vc:signature>"
                '<enclosure url="%s" length="%d" type="application/x-xz"/></item></channel></rss>'
                % (NEW_VERSION, NEW_VERSION, NEW_BUILD, signature, archive_url,
                   os.path.getsize(archive_path))).encode()


def install_old_build(root, program):
    """<root>/10/bin/ondrel and `current` naming it, as a first install leaves them."""
    folder = os.path.join(root, str(OLD_BUILD), "bin")
    os.makedirs(folder)
    os.chmod(root, 0o755)
    copy = os.path.join(folder, "ondrel")
    try:
        os.link(program, copy)
    except OSError:
        shutil.copy2(program, copy)
    os.symlink(str(OLD_BUILD), os.path.join(root, "current"))


def is_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as handle:
            return handle.read().rsplit(")", 1)[-1].split()[0] != "Z"
    except OSError:
        return False


def processes_under(root):
    """(id, program file, arguments) of the live processes that run a program under the root."""
    found = []
    for link in glob.glob("/proc/[0-9]*/exe"):
        pid = int(link.split("/")[2])
        try:
            program = os.readlink(link)
            with open("/proc/%d/cmdline" % pid, "rb") as handle:
                arguments = handle.read().split(b"\0")
        except OSError:
            continue
        if program.startswith(root + "/") and is_alive(pid):
            found.append((pid, program, arguments))
    return found


def processes_running(root, program):
    return [pid for pid, running, arguments in processes_under(root)
            if running == program and b"--watch-start" not in arguments]


def watchers_running(root):
    return [pid for pid, _, arguments in processes_under(root) if b"--watch-start" in arguments]


def current_build(root):
    return os.readlink(os.path.join(root, "current"))


class UpdateRun:
    """The layout, the server and the old copy that finds the newer release at launch."""

    def __init__(self, desktop, start_script, with_program):
        self.desktop = desktop
        self.root = os.path.join(os.environ["HOME"], ".local", "opt", "Ondrel")
        self.folder = tempfile.mkdtemp(prefix="ondrel-release-")
        self.server = UpdateServer()
        install_old_build(self.root, desktop.binary)
        release = Release(self.folder)
        archive = release.archive(start_script, desktop.binary if with_program else None)
        self.archive_path = "/%d.tar.xz" % NEW_BUILD
        self.server.files[self.archive_path] = archive
        feed = os.path.join(self.folder, "appcast.xml")
        with open(feed, "wb") as handle:
            handle.write(release.feed(self.server.base + self.archive_path, archive))
        self.server.files["/appcast.xml"] = feed
        for name in ("ONDREL_RELAY_URL", "ONDREL_RATING_URL"):
            desktop.env[name] = self.server.base
        desktop.env.update({"ONDREL_FEED_URL": self.server.base + "/appcast.xml",
                            "ONDREL_TEST_UPDATE_PUBLIC_KEY": release.public_hex,
                            "ONDREL_TEST_BUILD_NUMBER": str(OLD_BUILD),
                            "ONDREL_TEST_SHORT_VERSION": OLD_VERSION})
        desktop.binary = os.path.join(self.root, "current", "bin", "ondrel")

    def program(self, build, name="ondrel"):
        return os.path.join(self.root, str(build), "bin", name)

    def start_and_hand_over(self):
        """Starts the old copy and waits for it to install the release and quit."""
        old = self.desktop.ondrel()
        try:
            code = old.wait(INSTALL_TIMEOUT)
        except subprocess.TimeoutExpired as timeout:
            raise Failure("the old copy did not install the update and quit") from timeout
        if code != 0:
            raise Failure("the old copy ended with exit code %d" % code)
        if self.server.count(self.archive_path) != 1:
            raise Failure("the archive was asked for %d times" % self.server.count(
                self.archive_path))

    def running(self, program):
        return wait_for(program + " running", lambda: processes_running(self.root, program))

    def stop(self):
        """Ends the copies and watchers the run started: every process of a program under the
        run's own install folder."""
        left = [pid for pid, _, _ in processes_under(self.root)]
        for pid in left:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for pid in left:
            wait_for("process %d to end" % pid, lambda pid=pid: not is_alive(pid), 15)
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def refused_builds(desktop):
    path = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Ondrel", "defaults.json")
    with open(path, encoding="utf-8") as handle:
        refused = json.load(handle).get("refusedUpdates", [])
    return [str(release.get("build")) for release in refused]


def scenario_update_installs(desktop):
    run = UpdateRun(desktop, GOOD_START, with_program=True)
    try:
        run.start_and_hand_over()
        new = run.running(run.program(NEW_BUILD, "ondrel-program"))
        # The watcher the old copy left ends once the new copy confirms its start; until then
        # `current` could still be put back.
        wait_for("the start watcher to end", lambda: not watchers_running(run.root), 60)
        if current_build(run.root) != str(NEW_BUILD):
            raise Failure("current names %s" % current_build(run.root))
        if processes_running(run.root, run.program(OLD_BUILD)):
            raise Failure("the old build runs again")
        if not all(is_alive(pid) for pid in new):
            raise Failure("the new copy stopped")
        if str(NEW_BUILD) in refused_builds(desktop):
            raise Failure("the installed release is listed as refused")
    finally:
        run.stop()
    return None


def scenario_update_rolls_back(desktop):
    run = UpdateRun(desktop, BROKEN_START, with_program=False)
    try:
        run.start_and_hand_over()
        told = "The update to %s could not start; Ondrel stays on %s." % (NEW_VERSION,
                                                                        OLD_VERSION)
        # The watcher waits its bound (30 s) for a start that never comes.
        wait_for("the message '%s'" % told, lambda: showing_window_saying(told), 90)
        run.running(run.program(OLD_BUILD))
        if current_build(run.root) != str(OLD_BUILD):
            raise Failure("current names %s" % current_build(run.root))
        if str(NEW_BUILD) not in refused_builds(desktop):
            raise Failure("the release that could not start is not refused")
        # The copy put back checks the feed at its launch and leaves the refused release alone.
        wait_for("the check of the copy put back",
                 lambda: run.server.count("/appcast.xml") >= 2)
        time.sleep(3)
        if run.server.count(run.archive_path) != 1:
            raise Failure("the refused archive was fetched again")
    finally:
        run.stop()
    return None


SCENARIOS = {
    "update-installs": (scenario_update_installs, True),
    "update-rolls-back": (scenario_update_rolls_back, True),
}


if __name__ == "__main__":
    sys.exit(main(SCENARIOS))
