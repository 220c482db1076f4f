#!/usr/bin/python3
"""One member's week with the real ondrel against the demo club service.

    ondrel_week.py SCENARIO ONDREL DEMO_CLUB_SERVICE DEMO_PROFILE_SEED

Run inside its own dbus-run-session and scripts/with-keyring, like ondrel_e2e.py. The program runs
without a tray host, so its panel is an ordinary window the accessibility bus lists: every step
reads what the member would read there, in the settings window, through khal and todoman, and in
the calendar folder.
"""

import base64
import datetime
import glob
import json
import os
import re
import secrets
import shutil
import subprocess
import sys
import time
import urllib.request
import zoneinfo

from ondrel_e2e import (DemoService, Failure, Secret, accessible_windows, is_showing,
                        wait_for)

EMAIL = "member@example.com"
SYNC_TIMEOUT = 90.0


class Member:
    """The member at the desktop: the program, its windows and its files."""

    def __init__(self, desktop, tools, seeded=True):
        self.desktop = desktop
        self.demo = DemoService(tools[0], EMAIL)
        desktop.use_demo(self.demo)
        env = desktop.env
        self.calendars = os.path.join(env["XDG_DATA_HOME"], "Ondrel", "Calendars")
        self.config_path = os.path.join(env["XDG_CONFIG_HOME"], "Ondrel", "config.json")
        self.app = None
        if not seeded:
            return
        seeding = subprocess.run([tools[1], "--email", EMAIL, "--other-clubs", "2"], env=env,
                                 input=self.demo.password + "\n", text=True, capture_output=True)
        if seeding.returncode != 0:
            raise Failure("seeding the profile failed: " + seeding.stderr)

    # The program and its windows.

    def start(self):
        self.app = self.desktop.ondrel()
        wait_for("the panel", self.panel)

    def quit(self):
        self.press(self.panel, "Quit Ondrel")
        code = self.app.wait(30)
        if code != 0:
            raise Failure("quit gave exit code %d" % code)

    # The panel and the settings window are both titled "Ondrel"; the panel is the one with
    # "Quit Ondrel", the settings window the one with the sidebar.
    def panel(self):
        return self.window_with("Quit Ondrel")

    def settings(self):
        return self.window_with("What's New")

    def window_titled(self, title):
        for window in accessible_windows():
            if holds(is_showing, window) and name_of(window) == title:
                return window
        return None

    def window_with(self, name):
        for window in accessible_windows():
            if holds(is_showing, window) and find(window, name_is(name), limit=6) is not None:
                return window
        return None

    def press(self, window, name):
        """Presses the button through its action; a window that rebuilt its rows in between is
        looked at again."""
        def pressed():
            button = find(window(), lambda accessible: accessible.name == name and
                          accessible.getRoleName() == "push button")
            if button is None:
                return False
            try:
                button.queryAction().doAction(0)
                return True
            except Exception:  # the row went between the look and the press
                return False
        # A run that is still rebuilding the panel on a busy machine can hold a button back.
        wait_for("the button " + name, pressed, SYNC_TIMEOUT)

    def showing(self, window, name):
        return find(window(), lambda accessible: accessible.name == name and
                    is_showing(accessible)) is not None

    def field(self, window, role, name):
        return wait_for("the field " + name, lambda: find(window(), lambda accessible: (
            accessible.getRoleName() == role and accessible.name == name and
            is_showing(accessible))))

    def type_into(self, window, role, name, text):
        """Puts the keyboard in the field and types the text key by key."""
        field = self.field(window, role, name)
        self.raise_window(window())
        field.queryAction().doAction(0)
        time.sleep(0.3)
        self.desktop.xdotool("type", "--delay", "20", "--", text)

    def flip_one_pick(self, wanted):
        """Ticks a wanted session or clears another one in the Book Missed picker; false when
        every row is as wanted."""
        for time_label in find_all(self.panel(), role_is("label")):
            text = name_of(time_label) or ""
            if not re.match(r"\w{3} \w{3} \d+, \d+:\d\d [AP]M", text):
                continue
            row = holds(lambda label: label.parent, time_label)
            marks = [label for label in children(row) if name_of(label) in ("☑", "☐")] \
                if row else []
            if not marks:
                continue
            if (name_of(marks[0]) == "☑") != any(text.startswith(start) for start in wanted):
                self.click(marks[0])
                time.sleep(0.5)
                return True
        return False

    def panel_texts(self):
        panel = self.panel()
        return names(panel) if panel is not None else []

    def wait_panel_text(self, what, predicate, timeout=SYNC_TIMEOUT):
        return wait_for(what, lambda: next((text for text in self.panel_texts()
                                            if predicate(text)), None), timeout)

    def sync(self):
        """Sync Now from the panel, waited for until its entry is finished; its summary."""
        before = [entry["id"] for entry in self.activity_log()]
        self.press(self.panel, "Sync")

        def finished():
            entries = self.activity_log()
            if entries and entries[0]["id"] not in before and not entries[0].get("isRunning"):
                return entries[0]["summary"]
            return None
        summary = wait_for("the sync to finish", finished, SYNC_TIMEOUT)
        self.wait_panel_text("the date of the sync", lambda text: text.startswith("Last synced: "))
        return summary

    def open_logs(self):
        self.press(self.panel, "Logs...")
        wait_for("the Logs page", lambda: self.settings() is not None and
                 find(self.settings(), name_is("Activity")))

    def log_items(self):
        window = self.settings()
        if window is None:
            return []
        return [item for item in find_all(window, role_is("table cell")) if name_of(item)]

    def wait_log_item(self, summary, timeout=SYNC_TIMEOUT):
        return wait_for("the entry " + summary, lambda: next(
            (item for item in self.log_items() if name_of(item) == summary), None), timeout)

    def select(self, item):
        self.click(item, self.settings())

    def click(self, accessible, window=None):
        # No window manager stacks the windows: the one clicked in is raised first.
        self.raise_window(window or self.panel())
        x, y, width, height = extents(accessible)
        self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

    def scroll_into_view(self, accessible, window):
        """Turns the wheel over the page, as a member would, until the control shows whole."""
        self.raise_window(window)
        left, top, width, height = extents(window)
        for _ in range(40):
            _, y, _, control_height = extents(accessible)
            if top <= y and y + control_height <= top + height:
                return
            button = "4" if y < top else "5"
            self.desktop.xdotool("mousemove", str(left + width * 2 // 3), str(top + height // 2),
                                 "click", button)
            time.sleep(0.1)
        raise Failure("the control never scrolled into view")

    def raise_window(self, window):
        shape = extents(window)
        for window_id in self.desktop.xdotool("search", "--onlyvisible", "--classname",
                                              "^ondrel$").split():
            try:
                if self.desktop.shape(window_id) == shape:
                    self.desktop.xdotool("windowraise", window_id)
            except subprocess.CalledProcessError:
                pass

    def detail_text(self):
        """Every label and text of the settings window, one a line."""
        return "\n".join(contents(self.settings()))

    def wait_detail(self, what, text, timeout=15.0):
        wait_for(what, lambda: text in self.detail_text(), timeout)

    # The files.

    def khal(self, *arguments):
        home = self.desktop.env["HOME"]
        config = os.path.join(home, "khal.conf")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write("[calendars]\n[[ondrel]]\npath = %s/local/*\ntype = discover\n"
                         "[locale]\ntimeformat = %%H:%%M\ndateformat = %%Y-%%m-%%d\n"
                         "longdateformat = %%Y-%%m-%%d\ndatetimeformat = %%Y-%%m-%%d %%H:%%M\n"
                         "longdatetimeformat = %%Y-%%m-%%d %%H:%%M\n[sqlite]\npath = %s\n"
                         % (self.calendars, os.path.join(home, "khal.db")))
        return run(["khal", "-c", config, *arguments], self.desktop.env)

    def events(self):
        """(calendar, title) of every event from today on, as khal lists them."""
        today = datetime.date.today()
        listed = self.khal("list", "--day-format", "", "--format", "{calendar}|{title}",
                           today.isoformat(), (today + datetime.timedelta(days=30)).isoformat())
        return sorted(tuple(line.split("|", 1)) for line in listed.splitlines() if "|" in line)

    def reminders(self):
        """todoman's list. Event calendars and reminder lists of a club share a name, which
        todoman refuses, so it is pointed at the reminder lists alone."""
        home = self.desktop.env["HOME"]
        lists = os.path.join(home, "reminder-lists")
        shutil.rmtree(lists, ignore_errors=True)
        os.makedirs(lists)
        for metadata in glob.glob(os.path.join(self.calendars, "*", "*", "ondrel.json")):
            with open(metadata, encoding="utf-8") as handle:
                if json.load(handle).get("entityType") == "reminder":
                    folder = os.path.dirname(metadata)
                    os.symlink(folder, os.path.join(lists, os.path.basename(folder)))
        config = os.path.join(home, "todoman.py")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write('path = "%s/*"\ndate_format = "%%Y-%%m-%%d"\ntime_format = "%%H:%%M"\n'
                         'cache_path = "%s"\n' % (lists, os.path.join(home, "todoman.sqlite")))
        return json.loads(run(["todoman", "--config", config, "--porcelain", "list"],
                              self.desktop.env) or "[]")

    def items(self, kind):
        """The calendar folder's files holding a VEVENT or a VTODO, by path."""
        found = {}
        for path in glob.glob(os.path.join(self.calendars, "*", "*", "*.ics")):
            text = read_bytes(path).decode(errors="replace")
            if "BEGIN:" + kind in text:
                found[os.path.relpath(path, self.calendars)] = text
        return found

    def caches(self):
        folder = os.path.join(self.desktop.env["XDG_CACHE_HOME"], "Ondrel")
        return {name: read_bytes(os.path.join(folder, name)) for name in os.listdir(folder)
                if os.path.isfile(os.path.join(folder, name))}

    def activity_log(self):
        """The activity log as the program keeps it in its preferences, newest first."""
        path = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Ondrel", "defaults.json")
        try:
            with open(path, encoding="utf-8") as handle:
                return activity_entries(json.load(handle))
        except (OSError, ValueError):
            return []

    def config(self):
        return read_bytes(self.config_path)


# Accessibility helpers.

def name_is(name):
    return lambda accessible: accessible.name == name


def role_is(role):
    return lambda accessible: accessible.getRoleName() == role


def children(accessible):
    try:
        return [child for child in accessible if child is not None]
    except Exception:  # a window can go while it is read
        return []


def holds(predicate, accessible):
    """The predicate of an object the program may have taken away meanwhile (its rows are
    rebuilt while they are read): false once it is gone."""
    try:
        return predicate(accessible)
    except Exception:  # the object went between the look and the read
        return False


def name_of(accessible):
    try:
        return accessible.name
    except Exception:  # the object went between the look and the read
        return None


def find(accessible, predicate, depth=0, limit=16):
    if accessible is None:
        return None
    if holds(predicate, accessible):
        return accessible
    if depth < limit:
        for child in children(accessible):
            found = find(child, predicate, depth + 1, limit)
            if found is not None:
                return found
    return None


def find_all(accessible, predicate, depth=0):
    if accessible is None:
        return []
    found = [accessible] if holds(predicate, accessible) else []
    if depth < 16:
        for child in children(accessible):
            found += find_all(child, predicate, depth + 1)
    return found


def names(accessible, depth=0):
    if accessible is None:
        return []
    name = name_of(accessible)
    found = [name] if name else []
    if depth < 16:
        for child in children(accessible):
            found += names(child, depth + 1)
    return found


def contents(accessible, depth=0):
    """Names, and the whole text of text views, depth first."""
    if accessible is None:
        return []
    name = name_of(accessible)
    found = [name] if name else []
    if holds(lambda item: item.getRoleName() in ("text", "paragraph", "document text"),
             accessible):
        try:
            text = accessible.queryText()
            found.append(text.getText(0, text.characterCount))
        except Exception:  # no text, or the object went meanwhile
            pass
    if depth < 16:
        for child in children(accessible):
            found += contents(child, depth + 1)
    return found


def activity_entries(defaults):
    stored = defaults.get("activityLogs_v1")
    if not isinstance(stored, dict) or len(stored) != 1:
        return []
    return json.loads(base64.b64decode(next(iter(stored.values()))))


def extents(accessible):
    import pyatspi
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def run(command, env):
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise Failure("%s failed (%d): %s%s" % (command[0], done.returncode, done.stderr[-2000:],
                                               done.stdout[-2000:]))
    return done.stdout


def changed_keys(before, after):
    before, after = json.loads(before), json.loads(after)
    return {key: (before.get(key), after.get(key)) for key in set(before) | set(after)
            if before.get(key) != after.get(key)}


def read_bytes(path):
    if os.path.isdir(path):
        return None
    with open(path, "rb") as handle:
        return handle.read()


# The week.

SCHEDULE = "/velocour/ux/web-schedules/v2/schedules/classes"
RESERVATIONS = "/velocour/ux/web-schedules/v3/reservations"
LOGIN = "/velocour/auth/v2/login"


def utc_now():
    return datetime.datetime.now(datetime.timezone.utc)


def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (moment.microsecond // 1000)


def arrived(registration):
    return datetime.datetime.fromisoformat(registration["arrivedAt"].replace("Z", "+00:00"))


DAYS = ("sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday")


def change_settings(member, change):
    """What the member sets on the settings pages, written while the program is not running."""
    with open(member.config_path, encoding="utf-8") as handle:
        config = json.load(handle)
    change(config)
    with open(member.config_path, "w", encoding="utf-8") as handle:
        json.dump(config, handle, indent=2, sort_keys=True)


def open_all_week(config):
    """Every hour of every day is in the weekly schedule, overlaps are settled by priority, and
    Book Missed offers whatever is open."""
    config["weekdaySchedule"] = {
        day: {"enabled": True, "startTime": "00:00", "endTime": "23:59", "maxPerDay": 4}
        for day in DAYS}
    config["autoResolveConflicts"] = True
    config["bookMissedRespectSchedule"] = False


def off_the_half_hour(moment, step):
    """The moment, moved by a minute in the step's direction while it falls on a demo session's
    start: the demo's sessions start on the hour and the half hour in every zone."""
    while moment.minute % 30 == 0:
        moment += datetime.timedelta(minutes=step)
    return moment


def only_around(*starts):
    """The weekly schedule keeps only the minutes from the first to the last of these starts, so
    the runs look at the test's sessions and hardly any of the demo's own."""
    def change(config):
        zone = zoneinfo.ZoneInfo(config["homeTimezone"])
        config["weekdaySchedule"] = {
            day: {"enabled": False, "startTime": "07:00", "endTime": "20:00", "maxPerDay": 4}
            for day in DAYS}
        for start in starts:
            local = start.astimezone(zone)
            day = config["weekdaySchedule"][DAYS[(local.weekday() + 1) % 7]]
            earliest = latest = local.strftime("%H:%M")
            if day["enabled"]:
                earliest, latest = min(earliest, day["startTime"]), max(latest, day["endTime"])
            day.update({"enabled": True, "startTime": earliest, "endTime": latest})
    return change


def keeping_overlaps(change):
    """The change, with every session of the schedule kept: a demo session starting between the
    test's own could otherwise win an overlap by priority and take one of them out of the runs."""
    def keeping(config):
        change(config)
        config["autoResolveConflicts"] = False
    return keeping


def session_label(start, config):
    """A session's day and start as the pickers show them."""
    local = start.astimezone(zoneinfo.ZoneInfo(config["homeTimezone"]))
    return "%s %s %d, %d:%s" % (local.strftime("%a"), local.strftime("%b"), local.day,
                                (local.hour + 11) % 12 + 1, local.strftime("%M %p"))


def step_sync(member):
    """Sync Now from the panel: the progress, then the date; the booked sessions in their club
    calendars, a reminder before each wanted session's opening, and the entry."""
    if "Never synced" not in member.panel_texts():
        raise Failure("a first start already shows a sync: %r" % member.panel_texts())
    # The schedule answers slowly enough for the progress to be seen.
    member.demo.fault(path=SCHEDULE, delayMs=2000, times=1)
    pressed = time.time()
    member.press(member.panel, "Sync")
    wait_for("the progress", lambda: find(member.panel(), lambda accessible: role_is(
        "progress bar")(accessible) and is_showing(accessible)))
    member.wait_panel_text("the date of the sync", lambda text: text.startswith("Last synced: "))

    events = member.events()
    calendars = {calendar for calendar, _ in events}
    if len(events) < 3 or not all(calendar.startswith("Pickleball @ ") for calendar in calendars) \
            or len(calendars) < 2:
        raise Failure("khal lists %r" % events)
    reminders = member.reminders()
    if not reminders:
        raise Failure("todoman lists no reminder")
    # A reminder falls its offset before an opening still ahead when the sync ran, so an opening
    # within the offset of the sync has a reminder already due.
    offset = 60 * json.loads(member.config()).get("reminderOffsetMinutes", 1)
    for reminder in reminders:
        due = reminder.get("due")
        if not due or due + offset <= pressed:
            raise Failure("a reminder's opening is not after the sync: %r" % reminder)

    member.open_logs()
    member.select(member.wait_log_item("Sync Now — Complete"))
    member.wait_detail("the entry's details", "Calendar")
    return member.items("VEVENT"), member.items("VTODO")


def step_book_now(member):
    """Book Now against a session whose booking opens a few seconds later. Two sessions whose
    booking opened earlier wait for Book Missed."""
    # Schedules give whole minutes, so the session opens on one: the next that leaves time for
    # the restart.
    soon = utc_now() + datetime.timedelta(seconds=25)
    opens = off_the_half_hour(soon.replace(second=0, microsecond=0) +
                              datetime.timedelta(minutes=1), 1)
    start = opens + datetime.timedelta(hours=190)
    session = member.demo.control("POST", "sessions", {
        "opensAt": iso(opens), "name": "Beginner Open Play", "minutes": 30})["id"]
    later = off_the_half_hour(opens - datetime.timedelta(minutes=31), -1)
    missed = [off_the_half_hour(later - datetime.timedelta(minutes=31), -1), later]
    for opening in missed:
        member.demo.control("POST", "sessions", {
            "opensAt": iso(opening), "name": "All Levels Open Play", "minutes": 30})
    member.quit()
    change_settings(member, only_around(start))
    member.start()
    member.press(member.panel, "Book Now")
    member.wait_panel_text("the countdown", lambda text: text.startswith("Booking in "))
    member.open_logs()
    member.wait_log_item("Book Now — Booked Next", (opens - utc_now()).total_seconds() + 90)
    registrations = [registration for registration in
                     member.demo.control("GET", "registrations")["registrations"]
                     if registration["eventId"] == session]
    if len(registrations) != 1 or registrations[0]["answer"] != "registered" or \
            arrived(registrations[0]) < opens:
        raise Failure("Book Now's registrations: %r" % registrations)
    # The hour before it back in the schedule; the next sync brings the booked session's event.
    member.quit()
    missed_starts = [opening + datetime.timedelta(hours=190) for opening in missed]
    change_settings(member, keeping_overlaps(only_around(*missed_starts, start)))
    member.start()
    member.sync()
    if not any(session in text for text in member.items("VEVENT").values()):
        raise Failure("the next sync made no event for the booked session " + session)
    return missed_starts


def step_book_missed(member, missed_starts):
    """Book Missed: the picker in the panel, the two missed sessions ticked and nothing else,
    both booked with the pause between."""
    with open(member.config_path, encoding="utf-8") as handle:
        config = json.load(handle)
    wanted = {session_label(start, config) for start in missed_starts}
    before = len(member.demo.control("GET", "registrations")["registrations"])
    member.press(member.panel, "Book Missed")
    member.wait_panel_text("the picker", lambda text: text == "Book Missed — Select Sessions")
    for _ in range(20):
        if not member.flip_one_pick(wanted):
            break
    member.wait_panel_text("the two ticks", lambda text: text == "Book Selected (2)", 10)
    member.press(member.panel, "Book Selected (2)")
    member.open_logs()
    member.wait_log_item("Book Missed — 2 Booked", 60)
    made = member.demo.control("GET", "registrations")["registrations"][before:]
    if len(made) != 2 or any(registration["answer"] != "registered" for registration in made):
        raise Failure("Book Missed's registrations: %r" % made)
    pause = (arrived(made[1]) - arrived(made[0])).total_seconds()
    if not 3.0 <= pause <= 6.0:
        raise Failure("the pause between the bookings was %.1f s" % pause)


def step_undo_first_sync(member, first_events, first_reminders):
    """Undo from the Logs page: the first sync's events and reminders go; the revert entry
    comes."""
    items = [item for item in member.log_items() if name_of(item) == "Sync Now — Complete"]
    member.select(items[-1])
    revert = wait_for("the revert button", lambda: find(member.settings(), lambda accessible: (
        accessible.name or "").startswith("Revert — ")))
    revert.queryAction().doAction(0)
    member.select(member.wait_log_item("Reverted: Sync Now — Complete", 30))
    member.wait_detail("the revert entry", "↩ Reverted: Sync Now — Complete")
    left_events = set(member.items("VEVENT")) & set(first_events)
    left_reminders = set(member.items("VTODO")) & set(first_reminders)
    if left_events or left_reminders:
        raise Failure("the undo left %r and %r" % (left_events, left_reminders))


def step_quit_during_sync(member):
    """Quit while a sync runs, start again: the entry loads as stopped; the caches, the activity
    log and the settings are as they were."""
    config, caches, entries = member.config(), member.caches(), member.activity_log()
    events, reminders = member.items("VEVENT"), member.items("VTODO")
    member.demo.fault(path=SCHEDULE, delayMs=15000, times=3)
    member.press(member.panel, "Sync")
    member.wait_panel_text("the running sync", lambda text: text == "Stop")
    member.quit()
    member.demo.control("DELETE", "faults")
    # The profile step may add the clubs the member may use; nothing set before changes.
    changed = changed_keys(config, member.config())
    if any(key != "availableClubIds" or old is not None for key, (old, _) in changed.items()):
        raise Failure("config.json changed during the stopped sync: %s" % changed)
    config = member.config()
    for name in caches:
        try:
            json.loads(member.caches()[name])
        except (KeyError, ValueError):
            raise Failure("the cache %s is gone or damaged" % name) from None
    if (member.items("VEVENT"), member.items("VTODO")) != (events, reminders):
        raise Failure("the stopped sync changed the calendar folder")
    member.start()
    after = member.activity_log()
    if [entry["id"] for entry in after[1:]] != [entry["id"] for entry in entries]:
        raise Failure("the activity log lost entries")
    member.open_logs()
    member.wait_log_item("Sync Now — Stopped")
    if member.config() != config:
        raise Failure("config.json changed at the new start: %s" %
                      changed_keys(config, member.config()))


CREDENTIALS_BANNER = "Velocour credentials are required to sync and book sessions."
HOME_CLUB = ("NY Rundelfield", 914)
DUPR_ID = ("DM4QX7", "3.874", "3.612")


def keyring_value(account):
    schema = Secret.Schema.new("app.ondrel.Ondrel.Secret", Secret.SchemaFlags.NONE,
                               {"service": Secret.SchemaAttributeType.STRING,
                                "account": Secret.SchemaAttributeType.STRING})
    return Secret.password_lookup_sync(schema, {"service": "app.ondrel.Ondrel",
                                                "account": account}, None)


def saved_config(member, what, predicate):
    def matches():
        try:
            config = json.loads(member.config())
        except (OSError, TypeError, ValueError):
            return None
        return config if predicate(config) else None
    return wait_for(what + " in config.json", matches)


def allow_access(member, page):
    """Sync Now stops at a page asking for access to the calendar folder; the member allows it."""
    member.press(member.panel, "Sync")
    wait_for("the %s page asking for access" % page, lambda: member.showing(
        member.settings, "%s access is required to sync." % page))
    member.press(member.settings, "Allow Access")
    wait_for("the access", lambda: not member.showing(
        member.settings, "%s access is required to sync." % page))


def pick_other_clubs(member, count):
    """The other-clubs pop-over is a pop-up the accessibility bus does not list: the member goes
    through its boxes with the keyboard; locked clubs and the home club take no tick. The picker
    button's summary, as the member reads it."""
    def picker(prefix):
        return find(member.settings(), lambda accessible: (
            accessible.getRoleName() == "push button" and
            (accessible.name or "").startswith(prefix)))
    member.raise_window(member.settings())
    wait_for("the other-clubs picker", lambda: picker("None selected")).queryAction().doAction(0)
    time.sleep(1.0)
    wanted = "%d selected: " % count
    for _ in range(40):
        member.desktop.xdotool("key", "Tab", "space")
        time.sleep(0.2)
        if picker(wanted) is not None:
            break
    member.desktop.xdotool("key", "Escape")
    return wait_for("the picked clubs", lambda: picker(wanted)).name


def step_first_start(member):
    """First start without a login: Sync Now opens General with the credentials banner; the
    member types the login, allows the calendar folder, picks a home club and two other clubs,
    looks up a DUPR ID, and the next Sync Now completes."""
    if keyring_value("cred_velocourEmail") or keyring_value("cred_velocourPassword"):
        raise Failure("a first start found a login in the keyring")
    member.press(member.panel, "Sync")
    wait_for("General with the credentials banner",
             lambda: member.showing(member.settings, CREDENTIALS_BANNER))
    member.type_into(member.settings, "text", "Email", EMAIL)
    member.type_into(member.settings, "password text", "Password", member.demo.password)
    wait_for("the login in the keyring", lambda: (
        keyring_value("cred_velocourEmail"), keyring_value("cred_velocourPassword")) == (
        EMAIL, member.demo.password))

    combo = wait_for("the home-club picker", lambda: find(member.settings(), lambda accessible: (
        accessible.getRoleName() == "combo box" and
        find(accessible, name_is(HOME_CLUB[0]), limit=3) is not None)))
    # The page opened on the login section, below the clubs: the member scrolls up to them.
    member.scroll_into_view(combo, member.settings())
    member.click(combo, member.settings())
    time.sleep(0.5)
    member.desktop.xdotool("type", "--delay", "20", "--", HOME_CLUB[0])
    member.desktop.xdotool("key", "Return")
    wait_for("the home club shown", lambda: name_of(combo) == HOME_CLUB[0])

    allow_access(member, "Calendar")
    allow_access(member, "Reminders")
    summary = member.sync()
    if not summary.startswith("Sync Now — Complete"):
        raise Failure("the first sync ended " + summary)

    member.press(member.panel, "Settings...")
    member.press(member.settings, "General")
    picked = pick_other_clubs(member, 2)
    member.type_into(member.settings, "text", "DUPR ID", DUPR_ID[0])
    member.press(member.settings, "Look Up")
    wait_for("the looked-up rating", lambda: any(
        text.startswith("✓ ") for text in names(member.settings())))

    # Leaving the page keeps its settings.
    member.press(member.settings, "Logs")
    config = saved_config(member, "the page's settings", lambda config: (
        config.get("duprDoubles"), config.get("duprSingles")) == DUPR_ID[1:])
    others, available = set(config.get("otherClubIds", [])), set(config["availableClubIds"])
    if config.get("homeClubId") != HOME_CLUB[1] or len(others) != 2 or \
            not others <= available - {HOME_CLUB[1]}:
        raise Failure("config.json after the first start: %r (the picker read %r)" % (
            {key: config.get(key) for key in ("homeClubId", "otherClubIds", "availableClubIds")},
            picked))

    summary = member.sync()
    if not summary.startswith("Sync Now — Complete"):
        raise Failure("the sync with the picked clubs ended " + summary)
    calendars = {calendar for calendar, _ in member.events()}
    if len(calendars) < 2:
        raise Failure("khal lists the calendars %r" % calendars)


def step_settings_backup(member):
    """Export without the login, Restore to Defaults, import the export: config.json as before;
    the login stays in the keyring and is in no file of the home."""
    member.press(member.settings, "General")
    before = json.loads(member.config())
    backup = os.path.join(member.desktop.env["HOME"], "ondrel-settings.json")
    member.press(member.settings, "Export…")
    choose_file(member, "Export Settings", backup, "Save")
    wait_for("the backup", lambda: os.path.exists(backup))
    member.wait_detail("the export's line", "Settings exported to ")

    member.press(member.settings, "Restore to Defaults…")
    confirm(member, "Restore to Defaults")
    wait_for("the defaults", lambda: json.loads(member.config()) != before)

    member.press(member.settings, "Import…")
    choose_file(member, "Import Settings", backup, "Open")
    confirm(member, "Import")
    wait_for("the imported settings", lambda: json.loads(member.config()) == before)

    if (keyring_value("cred_velocourEmail"), keyring_value("cred_velocourPassword")) != (
            EMAIL, member.demo.password):
        raise Failure("the login is no longer in the keyring")
    secrets_ = (member.demo.password.encode(), EMAIL.encode())
    for root, _, files in os.walk(member.desktop.env["HOME"]):
        for name in files:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                content = read_bytes(path)
                if any(secret in content for secret in secrets_):
                    raise Failure("the login is in " + path)


def confirm(member, button):
    """The confirmation sheet over the settings window: its button."""
    def has_button(accessible):
        return accessible.name == button and accessible.getRoleName() == "push button"

    def sheet():
        return next((window for window in accessible_windows() if holds(is_showing, window) and
                     find(window, has_button) is not None), None)
    member.press(sheet, button)


def choose_file(member, title, path, accept):
    """The file dialog: the path typed into its file-name field, then accepted."""
    dialog = wait_for("the dialog " + title, lambda: member.window_titled(title))
    field = wait_for("its file-name field", lambda: next(
        (text for text in find_all(dialog, role_is("text")) if holds(is_showing, text)), None))
    field.queryEditableText().setTextContents(path)
    member.press(lambda: member.window_titled(title), accept)
    wait_for("the dialog to close", lambda: member.window_titled(title) is None)


def scenario_week(desktop, demo_service, profile_seed):
    member = Member(desktop, [demo_service, profile_seed])
    try:
        change_settings(member, open_all_week)
        member.start()
        first_events, first_reminders = step_sync(member)
        missed_starts = step_book_now(member)
        step_book_missed(member, missed_starts)
        step_undo_first_sync(member, first_events, first_reminders)
        step_quit_during_sync(member)
        return member.app
    finally:
        member.demo.stop()


def scenario_first_start(desktop, demo_service, profile_seed):
    member = Member(desktop, [demo_service, profile_seed], seeded=False)
    try:
        member.start()
        step_first_start(member)
        step_settings_backup(member)
        return member.app
    finally:
        member.demo.stop()


def failed_sync(member, text):
    """Sync Now ends failed: the Logs page opens with the entry and its line."""
    items = len([item for item in member.log_items() if name_of(item) == "Sync Now — Failed"])
    member.press(member.panel, "Sync")
    wait_for("the failed entry", lambda: len(
        [item for item in member.log_items() if name_of(item) == "Sync Now — Failed"]) > items,
        SYNC_TIMEOUT)
    member.select(member.wait_log_item("Sync Now — Failed"))
    member.wait_detail("the entry's line", text)


def scenario_faults(desktop, demo_service, profile_seed):
    """A refused login, a 500 on one club and a slow answer past the time-out during the week:
    each gives its entry's text, and nothing the earlier runs made is lost."""
    member = Member(desktop, [demo_service, profile_seed])
    try:
        member.start()
        member.demo.fault(path=LOGIN, method="POST", status=401,
                          body='{"message": "Invalid email or password"}', times=1)
        failed_sync(member, 'Velocour login HTTP 401: {"message": "Invalid email or password"}')
        member.sync()
        kept = member.items("VEVENT"), member.items("VTODO"), member.config()
        member.demo.fault(path=SCHEDULE, status=500, times=1)
        failed_sync(member, "Velocour's servers are having trouble right now (schedule, HTTP "
                    "500). Try again in a little while.")
        member.demo.fault(path=SCHEDULE, delayMs=25000, times=1)
        failed_sync(member, "Velocour didn't answer in time. Try again in a little while.")
        if (member.items("VEVENT"), member.items("VTODO"), member.config()) != kept:
            raise Failure("a failed sync changed the calendar folder or the settings")
        return member.app
    finally:
        member.demo.stop()


SCENARIOS = {
    "week": (scenario_week, False),
    "faults": (scenario_faults, False),
    "first-start": (scenario_first_start, False),
}


if __name__ == "__main__":
    from ondrel_e2e import main
    sys.exit(main(SCENARIOS))
