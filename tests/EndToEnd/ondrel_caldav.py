#!/usr/bin/python3
"""The README's vdirsyncer set-up, step by step: the real ondrel against the demo club service,
its calendars kept in step by vdirsyncer with Debian's Radicale on 127.0.0.1.

    ondrel_caldav.py caldav ONDREL DEMO_CLUB_SERVICE DEMO_PROFILE_SEED

Run inside its own dbus-run-session and scripts/with-keyring, like ondrel_week.py. The server keeps
its calendars in the scenario's throw-away home and listens on a free port of 127.0.0.1 alone.
"""

import datetime
import glob
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import urllib.error
import urllib.request

import icalendar

from ondrel_e2e import Failure, wait_for
from ondrel_week import Member, change_settings, open_all_week

# The account folder vdirsyncer keeps in step with the server, and the README's names.
ACCOUNT = "phone"
PAIR = "ondrel"
USER = "member"
PHONE_EVENT = "\r\n".join([
    "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Phone//Calendar//EN", "BEGIN:VEVENT",
    "UID:dentist-on-the-phone", "DTSTAMP:20260101T000000Z", "DTSTART:20300105T090000Z",
    "DTEND:20300105T100000Z", "SUMMARY:Dentist", "END:VEVENT", "END:VCALENDAR", ""])


# Straight to 127.0.0.1, whatever proxy the environment names.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class CalDAVServer:
    """Radicale with a throw-away store, reached as a phone would reach it."""

    def __init__(self, home, env):
        folder = os.path.join(home, "radicale")
        os.makedirs(folder)
        port = free_port()
        config = os.path.join(folder, "config")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = none\n[storage]\n"
                         "filesystem_folder = %s\n[web]\ntype = none\n[logging]\n"
                         "level = warning\n" % (port, os.path.join(folder, "collections")))
        self.log = open(os.path.join(folder, "log"), "w+b")
        self.process = subprocess.Popen(["radicale", "--config", config], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.base = "http://127.0.0.1:%d" % port
        self.principal = "%s/%s/" % (self.base, USER)
        wait_for("the CalDAV server", lambda: self.process.poll() is not None or
                 self.request("PROPFIND", "/%s/" % USER, headers={"Depth": "0"})[0] == 207)
        if self.process.poll() is not None:
            raise Failure("radicale did not start: " + self.output())

    def output(self):
        self.log.seek(0)
        return self.log.read()[-2000:].decode(errors="replace")

    def request(self, method, path, body=None, headers=None):
        request = urllib.request.Request(self.base + path, data=body, method=method,
                                         headers=dict(headers or {}))
        request.add_header("Authorization", "Basic bWVtYmVyOnVudXNlZA==")  # member:unused
        try:
            with OPENER.open(request, timeout=10) as answer:
                return answer.status, answer.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode(errors="replace")
        except OSError:
            return 0, ""

    def make_calendar(self, name):
        status, text = self.request("MKCALENDAR", "/%s/%s/" % (USER, name))
        if status != 201:
            raise Failure("MKCALENDAR %s gave %d: %s" % (name, status, text))

    def put(self, href, text):
        status, answer = self.request("PUT", href, text.encode(),
                                      {"Content-Type": "text/calendar; charset=utf-8"})
        if status not in (201, 204):
            raise Failure("PUT %s gave %d: %s" % (href, status, answer))

    def collections(self):
        status, text = self.request("PROPFIND", "/%s/" % USER, headers={"Depth": "1"})
        if status != 207:
            raise Failure("PROPFIND gave %d" % status)
        prefix = "/%s/" % USER
        return sorted({href[len(prefix):].strip("/") for href in hrefs(text)
                       if href.startswith(prefix) and href != prefix})

    def events(self, collection):
        """UID -> (href, VEVENT) of every item the collection holds."""
        path = "/%s/%s/" % (USER, collection)
        status, text = self.request("PROPFIND", path, headers={"Depth": "1"})
        if status != 207:
            raise Failure("PROPFIND %s gave %d" % (collection, status))
        found = {}
        for href in hrefs(text):
            if not href.endswith(".ics"):
                continue
            status, item = self.request("GET", href)
            if status != 200:
                raise Failure("GET %s gave %d" % (href, status))
            for event in icalendar.Calendar.from_ical(item).walk("VEVENT"):
                found[str(event["UID"])] = (href, event)
        return found

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def hrefs(multistatus):
    return [urllib.request.unquote(href)
            for href in re.findall(r"<(?:\w+:)?href>([^<]+)</(?:\w+:)?href>", multistatus)]


class Vdirsyncer:
    """vdirsyncer with the configuration the README gives, for the member's account folder."""

    def __init__(self, home, env, account_folder, principal):
        self.env = env
        self.config = os.path.join(home, "vdirsyncer.conf")
        with open(self.config, "w", encoding="utf-8") as handle:
            handle.write(
                '[general]\nstatus_path = "%s/"\n\n'
                '[pair %s]\na = "%s_calendars"\nb = "%s_server"\n'
                'collections = ["from a", "from b"]\n\n'
                '[storage %s_calendars]\ntype = "filesystem"\npath = "%s/"\nfileext = ".ics"\n\n'
                '[storage %s_server]\ntype = "caldav"\nurl = "%s"\nusername = "%s"\n'
                'password = "unused"\n'
                % (os.path.join(home, "vdirsyncer-status"), PAIR, PAIR, PAIR, PAIR,
                   account_folder, PAIR, principal, USER))

    def run(self, *arguments, answers=""):
        return subprocess.run(["vdirsyncer", "-c", self.config, *arguments], env=self.env,
                              input=answers, capture_output=True, text=True, timeout=120)

    def succeed(self, *arguments, answers=""):
        done = self.run(*arguments, answers=answers)
        if done.returncode != 0:
            raise Failure("vdirsyncer %s failed (%d): %s%s" % (
                " ".join(arguments), done.returncode, done.stdout[-2000:], done.stderr[-2000:]))
        return done.stdout + done.stderr

    def discover(self):
        """`vdirsyncer discover`, answering yes to each collection it offers to make."""
        return self.succeed("discover", answers="y\n" * 50)

    def sync(self, *arguments):
        return self.succeed("sync", *arguments)


def program_calendars(account_folder):
    """The folders of the account that hold the program's club event calendars."""
    found = []
    for metadata in glob.glob(os.path.join(account_folder, "*", "ondrel.json")):
        with open(metadata, encoding="utf-8") as handle:
            if json.load(handle).get("entityType", "event") == "event":
                found.append(os.path.dirname(metadata))
    return sorted(found)


def local_events(folder):
    """UID -> (path, VEVENT) of the folder's item files."""
    found = {}
    for path in glob.glob(os.path.join(folder, "*.ics")):
        with open(path, "rb") as handle:
            for event in icalendar.Calendar.from_ical(handle.read()).walk("VEVENT"):
                found[str(event["UID"])] = (path, event)
    return found


def triggers(event):
    return sorted(str(alarm.get("TRIGGER").to_ical().decode()) for alarm in event.walk("VALARM"))


def start_of(event):
    return event.decoded("DTSTART")


def described(event):
    return {"SUMMARY": str(event.get("SUMMARY", "")), "DTSTART": start_of(event),
            "LOCATION": str(event.get("LOCATION", "")), "alarms": triggers(event)}


def expect_same_on_server(server, folders):
    """Every event of the program's calendars is on the server with its UID, title, start,
    place and alarms."""
    collections = server.collections()
    for folder in folders:
        name = os.path.basename(folder)
        if name not in collections:
            raise Failure("the calendar %s is not on the server: %r" % (name, collections))
        local = local_events(folder)
        remote = server.events(name)
        if set(local) != set(remote):
            raise Failure("%s holds %r here and %r on the server" % (name, sorted(local),
                                                                     sorted(remote)))
        for uid, (_, event) in local.items():
            if described(event) != described(remote[uid][1]):
                raise Failure("%s differs on the server: %r against %r" % (
                    uid, described(event), described(remote[uid][1])))


def session_id(event):
    match = re.search(r"vc-session-id:(\S+)", str(event.get("DESCRIPTION", "")))
    if not match:
        raise Failure("the event %s names no session" % event["UID"])
    return match.group(1)


def step_set_up(member, server, sync, account_folder):
    """The phone's calendar comes down into the account folder, so the Calendar page lists the
    account; the member chooses it; the first sync makes the club calendars there, and the
    README's steps for a new calendar take them to the server."""
    server.make_calendar("personal")
    server.put("/%s/personal/dentist.ics" % USER, PHONE_EVENT)
    os.makedirs(account_folder)
    sync.discover()
    sync.sync()
    if "dentist-on-the-phone" not in local_events(os.path.join(account_folder, "personal")):
        raise Failure("vdirsyncer did not bring the phone's calendar down")

    def choose_account(config):
        open_all_week(config)
        config["calendarAccountId"] = ACCOUNT
    change_settings(member, choose_account)
    member.start()
    member.sync()
    folders = program_calendars(account_folder)
    if len(folders) < 2 or sum(len(local_events(folder)) for folder in folders) < 3:
        raise Failure("the sync made %r in the account" % folders)

    sync.discover()
    sync.sync()
    expect_same_on_server(server, folders)
    return folders


def an_hour_later(text):
    """The item's start and end an hour later, as a calendar client would write them."""
    def later(match):
        moment = datetime.datetime.strptime(match.group(2), "%Y%m%dT%H%M%SZ")
        return match.group(1) + (moment + datetime.timedelta(hours=1)).strftime("%Y%m%dT%H%M%SZ")
    moved, count = re.subn(r"(?m)^((?:DTSTART|DTEND)[^:\r\n]*:)(\d{8}T\d{6}Z)", later, text)
    if count != 2:
        raise Failure("the event's times are not in UTC: " + text)
    return moved


def step_restore_moved(member, server, sync, folders):
    """A calendar client moves a club event on the server; the next sync puts it back at the
    session's time, and vdirsyncer takes that back to the server."""
    folder = folders[0]
    uid, (_, event) = sorted(local_events(folder).items())[0]
    start = start_of(event)
    href, _ = server.events(os.path.basename(folder))[uid]
    server.put(href, an_hour_later(server.request("GET", href)[1]))
    sync.sync()
    if start_of(local_events(folder)[uid][1]) != start + datetime.timedelta(hours=1):
        raise Failure("vdirsyncer did not bring the moved event down")

    member.sync()
    if start_of(local_events(folder)[uid][1]) != start:
        raise Failure("the sync did not put the moved event back")
    sync.sync()
    back = start_of(server.events(os.path.basename(folder))[uid][1])
    if back != start:
        raise Failure("the event put back did not reach the server: it starts at %s there, "
                      "the session at %s" % (back, start))
    expect_same_on_server(server, folders)


def step_emptied(member, server, sync, folders):
    """The club cancels every session of one calendar; the sync empties it, vdirsyncer refuses
    that calendar as the README says, and the README's command removes the events on the
    server too."""
    folder = min(folders, key=lambda path: len(local_events(path)))
    name = os.path.basename(folder)
    for _, event in local_events(folder).values():
        member.demo.control("POST", "reservations/cancel", {"sessionId": session_id(event)})
    member.sync()
    if local_events(folder):
        raise Failure("the sync left %r in the calendar whose sessions were all cancelled"
                      % sorted(local_events(folder)))

    refused = sync.run("sync")
    text = refused.stdout + refused.stderr
    if refused.returncode == 0 or "completely emptied" not in text or \
            "--force-delete %s/%s" % (PAIR, name) not in text:
        raise Failure("vdirsyncer did not refuse the emptied calendar as the README says: " +
                      text[-2000:])
    sync.sync("--force-delete", "%s/%s" % (PAIR, name))
    if server.events(name):
        raise Failure("the cancelled sessions are still on the server: %r"
                      % sorted(server.events(name)))
    sync.sync()
    expect_same_on_server(server, [other for other in folders if other != folder])
    if "dentist-on-the-phone" not in server.events("personal"):
        raise Failure("the phone's own event went from the server")


def scenario_caldav(desktop, demo_service, profile_seed):
    for tool in ("radicale", "vdirsyncer"):
        if shutil.which(tool) is None:
            raise Failure(tool + " is not installed (scripts/install-deps installs it)")
    home = desktop.env["HOME"]
    member = Member(desktop, [demo_service, profile_seed])
    server = None
    try:
        server = CalDAVServer(home, desktop.env)
        account_folder = os.path.join(member.calendars, ACCOUNT)
        sync = Vdirsyncer(home, desktop.env, account_folder, server.principal)
        folders = step_set_up(member, server, sync, account_folder)
        step_restore_moved(member, server, sync, folders)
        step_emptied(member, server, sync, folders)
        return member.app
    except Failure:
        if server is not None:
            print(server.output(), file=sys.stderr)
        raise
    finally:
        member.demo.stop()
        if server is not None:
            server.stop()


SCENARIOS = {"caldav": (scenario_caldav, False)}


if __name__ == "__main__":
    from ondrel_e2e import main
    sys.exit(main(SCENARIOS))
