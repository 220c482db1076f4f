#!/usr/bin/python3
"""Drives the real ondrel under its own Xvfb display, tray host and accessibility bus.

Run inside its own dbus-run-session and scripts/with-keyring, so every scenario has its own
session bus, XDG_RUNTIME_DIR, keyring and display: scenarios can run in parallel.
"""

import glob
import json
import os
import re
import secrets
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

import gi

gi.require_version("Secret", "1")
from gi.repository import Gio, GLib, Secret  # noqa: E402

TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise Failure("timed out waiting for " + what)


# Where a request's host shows in the diagnostic log: an address, a resolver's complaint, or the
# host the HTTP layer names in a request line ("GET host /path").
HOST_MENTIONS = (re.compile(r"\b[a-z][a-z0-9+.-]*://\[?([A-Za-z0-9.:_-]+?)\]?(?::\d+)?[/\s\"']"),
                 re.compile(r"resolve (?:host|proxy)(?: name)?:? ([A-Za-z0-9._-]+)", re.I),
                 re.compile(r"\b(?:GET|POST|PUT|PATCH|DELETE|HEAD) ([A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+) /"))


def foreign_hosts(log_text):
    """The hosts other than 127.0.0.1 that the log names a request to."""
    found = set()
    for pattern in HOST_MENTIONS:
        found.update(match.group(1) for match in pattern.finditer(log_text + "\n"))
    return sorted(found - {"127.0.0.1"})


class DemoService:
    """tools/demo-club-service on a port of its own, steered through its control routes."""

    def __init__(self, binary, email="demo@example.com"):
        self.password = secrets.token_urlsafe(18)
        self.process = subprocess.Popen(
            [binary, "--port", "0", "--member-email", email, "--member-password", self.password],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        announced = {}
        while len(announced) < 2:
            line = self.process.stdout.readline()
            if not line:
                raise Failure("the demo club service did not start")
            key, _, value = line.strip().partition(" ")
            announced[key] = value
        self.base = announced["listening"]
        self.token = announced["control-token"]

    def control(self, method, path, body=None):
        data = None if method == "GET" else json.dumps(body or {}).encode()
        request = urllib.request.Request(self.base + "/_demo/" + path, data=data, method=method,
                                         headers={"X-Demo-Token": self.token,
                                                  "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"{}")

    def fault(self, **fault):
        self.control("POST", "faults", fault)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


# A tray host's kind: an X11 (XEmbed) tray, or a StatusNotifierItem host on the session bus.
XEMBED = True
STATUS_NOTIFIER = "status-notifier"
WATCHER = "org.kde.StatusNotifierWatcher"


def bus_call(name, path, interface, method, arguments=None, reply_type=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(name, path, interface, method, arguments,
                          GLib.VariantType(reply_type) if reply_type else None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack() if reply is not None else None


def bus_property(name, path, interface, prop):
    """The property's value, or None while nobody answers for it."""
    try:
        return bus_call(name, path, "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", (interface, prop)), "(v)")[0]
    except GLib.Error:
        return None


class Desktop:
    def __init__(self, binary, with_tray):
        self.binary = binary
        self.with_tray = with_tray
        self.processes = []
        self.apps = []
        self.helper_logs = []
        home = os.environ["HOME"]
        self.env = dict(os.environ)
        for name, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_STATE_HOME", ".local/state"),
                             ("XDG_DATA_HOME", ".local/share"), ("XDG_CACHE_HOME", ".cache")):
            self.env[name] = os.path.join(home, folder)
            os.makedirs(self.env[name], exist_ok=True)

    def use_demo(self, demo):
        """Every address the program reaches, the club relay, the rating look-up and the update
        feed, is the demo service's on 127.0.0.1."""
        self.env["ONDREL_RELAY_URL"] = demo.base
        self.env["ONDREL_RATING_URL"] = demo.base + "/api/dupr"
        self.env["ONDREL_FEED_URL"] = demo.base + "/updates/appcast.xml"

    def start(self):
        # Each scenario takes a display number of its own, derived from its process id, so no
        # scenario starts on a number another one is just giving up (that server's late clean-up
        # can take the socket away); a display that does not answer is started anew on another.
        for attempt in range(5):
            if self.start_display(1000 + (os.getpid() * 7 + attempt * 7919) % 50000):
                break
        else:
            raise Failure("no X display answered")
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if self.with_tray == STATUS_NOTIFIER:
            self.start_status_notifier_host()
        elif self.with_tray:
            self.start_tray_host()
        time.sleep(1.0)

    def start_status_notifier_host(self):
        # Debian's standalone host with its own watcher; the program takes the D-Bus tray only
        # once a host has registered with the watcher.
        self.spawn(["status-notifier-watcher"])
        wait_for("the StatusNotifierWatcher",
                 lambda: bus_property(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                      "ProtocolVersion") is not None)
        self.spawn(["gtk-sni-tray-standalone", "--top", "--beginning"])
        wait_for("the StatusNotifierItem host",
                 lambda: bus_property(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                      "IsStatusNotifierHostRegistered"))

    # The tray host: trayer docked at the top right, 24 px tall.
    TRAY_HOST = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                 "--height", "24", "--SetDockType", "true"]
    SCREEN = ["-screen", "0", "1280x800x24"]

    def start_tray_host(self):
        # On a busy machine the tray host can take longer than the settle time of start(); a
        # program started before it would find no tray. Now and then it also fails to open a
        # display that answers everyone else, and is started again.
        for _ in range(3):
            tray = self.spawn(self.TRAY_HOST)
            shape = wait_for("the tray host",
                             lambda: tray.poll() is not None or self.tray_host_shape())
            if tray.poll() is None:
                return shape
        raise Failure("the tray host kept failing to start")

    def start_display(self, number):
        self.env["DISPLAY"] = ":%d" % number
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        xvfb = subprocess.Popen(["Xvfb", self.env["DISPLAY"], *self.SCREEN, "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        try:
            wait_for("the display", lambda: xvfb.poll() is not None or self.display_answers(),
                     timeout=10.0)
        except Failure:
            pass
        if xvfb.poll() is None and self.display_answers() and self.display_started():
            return True
        self.processes.remove(xvfb)
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
        return False

    def display_started(self):
        """What runs on the display before anything else: nothing here. False when it could not
        start there, so that another display is tried."""
        return True

    def display_answers(self):
        try:
            self.xdotool("getdisplaygeometry")
            return True
        except subprocess.CalledProcessError:
            return False

    def tray_host_shape(self):
        # The tray host's own windows include a hidden 10 by 10 one; the panel is the widest.
        host = "^gtk-sni-tray-standalone$" if self.with_tray == STATUS_NOTIFIER else "^trayer$"
        try:
            shapes = [self.shape(window)
                      for window in self.xdotool("search", "--class", host).split()]
        except subprocess.CalledProcessError:
            return None
        panels = [shape for shape in shapes if shape[3] >= 20]
        return max(panels, key=lambda shape: shape[2]) if panels else None

    def shape(self, window):
        text = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def spawn(self, command):
        log = tempfile.TemporaryFile()
        process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        self.processes.append(process)
        self.helper_logs.append((command[0], process, log))
        return process

    def helper_report(self):
        report = ""
        for name, process, log in self.helper_logs:
            log.seek(0)
            report += "%s: exit %r\n%s\n" % (name, process.poll(),
                                               log.read()[-2000:].decode(errors="replace"))
        return report

    def ondrel(self, **overrides):
        env = dict(self.env)
        env.update(overrides)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        # Qt's xcb plugin hands libxcb's unterminated buffers to strndup, which the strict string
        # check of the sanitizer reports although strndup stops at the length given.
        options = [option for option in env.get("ASAN_OPTIONS", "").split(":")
                   if option and not option.startswith("strict_string_checks")]
        env["ASAN_OPTIONS"] = ":".join(options)
        # A file, not a pipe: a long run's console lines would fill a pipe nobody reads and stall
        # the program.
        output = tempfile.TemporaryFile()
        app = subprocess.Popen([self.binary], env=env, stdout=output, stderr=subprocess.STDOUT)
        self.apps.append((app, output))
        return app

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()

    def log_text(self):
        text = ""
        for path in sorted(glob.glob(os.path.join(self.env["XDG_STATE_HOME"], "Ondrel", "logs",
                                                  "*"))):
            with open(path, encoding="utf-8", errors="replace") as handle:
                text += handle.read()
        return text

    def write_defaults(self, values):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "Ondrel")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "defaults.json"), "w", encoding="utf-8") as handle:
            json.dump(values, handle)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def windows(self, visible_only):
        arguments = ["search"] + (["--onlyvisible"] if visible_only else []) + \
            ["--classname", "^ondrel$"]
        # A window can go between the search and the look at its shape.
        try:
            return [self.shape(window) for window in self.xdotool(*arguments).split()]
        except subprocess.CalledProcessError:
            return []

    def tray_icon_centre(self):
        if self.with_tray == STATUS_NOTIFIER:
            # The host draws the items itself, the first one square at the bar's beginning.
            left, top, _, height = wait_for("the tray host", self.tray_host_shape)
            return left + height // 2, top + height // 2
        # The icon is the small window of ours once the tray host has embedded it: until then it
        # sits elsewhere and a click there reaches nothing. It must also have stopped moving.
        previous = []

        def find():
            host = self.tray_host_shape()
            if host is None:
                return None
            host_left, host_top, host_width, host_height = host
            for x, y, width, height in self.windows(False):
                centre = (x + width // 2, y + height // 2)
                if 1 < width <= 64 and 1 < height <= 64 and \
                        host_left <= centre[0] < host_left + host_width and \
                        host_top <= centre[1] < host_top + host_height:
                    stable = previous == [centre]
                    previous[:] = [centre]
                    return centre if stable else None
            return None
        return wait_for("the tray icon", find)

    def panel(self):
        """The tray panel on screen, as the display shows it."""
        for shape in self.windows(True):
            if shape[2] >= 200:
                return shape
        return None

    def click_icon(self, button):
        x, y = self.tray_icon_centre()
        self.xdotool("mousemove", str(x), str(y), "click", str(button))
        return x, y


def store_login():
    schema = Secret.Schema.new("app.ondrel.Ondrel.Secret", Secret.SchemaFlags.NONE,
                               {"service": Secret.SchemaAttributeType.STRING,
                                "account": Secret.SchemaAttributeType.STRING})
    for account, value in (("cred_velocourEmail", "member@example.com"),
                           ("cred_velocourPassword", "secret")):
        Secret.password_store_sync(schema, {"service": "app.ondrel.Ondrel", "account": account},
                                   Secret.COLLECTION_DEFAULT, "Ondrel: " + account, value, None)


def accessible_windows():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.name != "Ondrel":
            continue
        for window in application:
            if window is not None:
                yield window


def is_showing(accessible):
    import pyatspi
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def texts(accessible, depth=0):
    found = [accessible.name] if accessible.name else []
    if depth < 12:
        for child in accessible:
            if child is not None:
                found += texts(child, depth + 1)
    return found


def showing_window_with(text):
    for window in accessible_windows():
        if is_showing(window) and text in texts(window):
            return window
    return None


def showing_window_saying(part):
    """A window on screen with a text that holds the given part, a message box's say."""
    for window in accessible_windows():
        if is_showing(window) and any(part in text for text in texts(window)):
            return window
    return None


def calendar_items(desktop):
    return glob.glob(os.path.join(desktop.env["XDG_DATA_HOME"], "Ondrel", "Calendars", "**",
                                  "*.ics"), recursive=True)


def refused_with(desktop, app, words):
    """The copy shows why it does not run, writes no calendar item, and leaves once told OK."""
    wait_for("the message '%s'" % words, lambda: showing_window_saying(words))
    if app.poll() is not None:
        raise Failure("the copy left before the member could read why")
    if calendar_items(desktop):
        raise Failure("a refused copy wrote calendar items")
    desktop.xdotool("key", "Return")
    code = app.wait(TIMEOUT)
    if code == 0:
        raise Failure("a refused copy exited with 0 as if it had handed over")


def accessible_panel():
    """The tray panel as the accessibility bus lists it while it is on screen."""
    return showing_window_with("Quit Ondrel")


def controls(accessible, depth=0):
    """The buttons and check boxes under the accessible, as (role, name, accessible)."""
    found = []
    if accessible.getRoleName() in ("push button", "check box", "toggle button"):
        found.append((accessible.getRoleName(), accessible.name, accessible))
    if depth < 12:
        for child in accessible:
            if child is not None:
                found += controls(child, depth + 1)
    return found


def scenario_launch(desktop):
    app = desktop.ondrel()
    wait_for("the launch line", lambda: "Launched " in desktop.log_text())
    return app


def scenario_clicks(desktop):
    app = scenario_launch(desktop)
    x, y = desktop.click_icon(1)
    left, top, width, height = wait_for("the panel", desktop.panel)
    if not (0 <= left and left + width <= 1280 and 0 <= top and top + height <= 800):
        raise Failure("panel off screen: %r" % ((left, top, width, height),))
    if not (top >= y and left <= x <= left + width):
        raise Failure("panel not under the icon at %r: %r" % ((x, y), (left, top, width, height)))
    wait_for("the panel on the accessibility bus", accessible_panel)
    time.sleep(0.5)
    desktop.click_icon(1)
    wait_for("the panel to close", lambda: desktop.panel() is None)
    wait_for("the panel to leave the accessibility bus", lambda: accessible_panel() is None)
    return app


def scenario_panel_on_the_bus(desktop):
    """A screen reader reads the tray pop-up's rows by name and presses one through its action."""
    app = scenario_launch(desktop)
    desktop.click_icon(1)
    panel = wait_for("the panel on the accessibility bus", accessible_panel)
    found = controls(panel)
    names = [name for _, name, _ in found]
    for wanted in ("Sync", "Calendar Sync", "Settings...", "Quit Ondrel"):
        if wanted not in names:
            raise Failure("the panel's controls on the bus lack %r: %r" % (wanted, names))
    unnamed = [role for role, name, _ in found if not name]
    if unnamed:
        raise Failure("controls without a name on the bus: %r" % unnamed)
    quit_row = next(accessible for _, name, accessible in found if name == "Quit Ondrel")
    quit_row.queryAction().doAction(0)
    code = app.wait(TIMEOUT)
    if code != 0:
        raise Failure("quit through the accessibility action gave exit code %d" % code)
    return None


def scenario_status_notifier(desktop):
    """On a StatusNotifierItem host a left click opens the panel and a right click syncs."""
    store_login()
    desktop.write_defaults({"syncCalendar": False, "syncReminders": False})
    app = scenario_launch(desktop)
    # The private bus has no other item; the watcher names it by its bus name and path.
    items = wait_for("the item's registration with the watcher",
                     lambda: bus_property(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                          "RegisteredStatusNotifierItems"))
    service = items[0].split("/", 1)[0]
    interface = "org.kde.StatusNotifierItem"
    if bus_property(service, "/StatusNotifierItem", interface, "ItemIsMenu") is not False:
        raise Failure("the item asks hosts to open a menu on a left click")
    menu = bus_property(service, "/StatusNotifierItem", interface, "Menu")
    # The menu the host opens on a right click must exist: a path nobody answers at gives an
    # empty menu and no sync.
    try:
        _, layout = bus_call(service, menu, "com.canonical.dbusmenu", "GetLayout",
                             GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    except GLib.Error as error:
        raise Failure("the item's menu %s does not answer: %s" % (menu, error.message))
    shown = [entry for entry in layout[2] if entry[1].get("visible", True)]
    if shown:
        raise Failure("the item's menu shows entries: %r" % (shown,))
    # The host draws the item a moment after it reads it.
    time.sleep(1.0)
    started = "Sync Now (calendar false, reminders false) started; settings:"
    desktop.click_icon(1)
    wait_for("the panel on the accessibility bus", accessible_panel)
    desktop.xdotool("key", "Escape")
    wait_for("the panel to close", lambda: accessible_panel() is None)
    if started in desktop.log_text():
        raise Failure("a sync started without a right click")
    desktop.click_icon(3)
    wait_for("the run-start line", lambda: started in desktop.log_text())
    desktop.xdotool("key", "Escape")
    # Hosts that follow the protocol call the item's ContextMenu method instead.
    wait_for("the first run's end", lambda: "Sync Now — Complete" in desktop.log_text())
    bus_call(service, "/StatusNotifierItem", interface, "ContextMenu",
             GLib.Variant("(ii)", (0, 0)))
    wait_for("the second run-start line", lambda: desktop.log_text().count(started) == 2)
    return app


def host_menus(desktop):
    """The StatusNotifierItem host's windows on screen other than its bar: the menus it opened."""
    try:
        found = desktop.xdotool("search", "--onlyvisible", "--class",
                                "^gtk-sni-tray-standalone$").split()
    except subprocess.CalledProcessError:
        return []
    bar = desktop.tray_host_shape()
    shapes = []
    for window in found:
        try:
            shape = desktop.shape(window)
        except subprocess.CalledProcessError:
            continue
        if shape != bar:
            shapes.append(shape)
    return shapes


def scenario_status_notifier_no_menu(desktop):
    """A right click on a StatusNotifierItem host syncs and leaves no menu on screen."""
    store_login()
    desktop.write_defaults({"syncCalendar": False, "syncReminders": False})
    app = scenario_launch(desktop)
    wait_for("the item's registration with the watcher",
             lambda: bus_property(WATCHER, "/StatusNotifierWatcher", WATCHER,
                                  "RegisteredStatusNotifierItems"))
    time.sleep(1.0)
    started = "Sync Now (calendar false, reminders false) started; settings:"
    for attempt in (1, 2):
        desktop.click_icon(3)
        # Off the icon, so that no tooltip of the host's shows; a menu would stay.
        desktop.xdotool("mousemove", "640", "500")
        wait_for("run-start line %d" % attempt,
                 lambda: desktop.log_text().count(started) >= attempt)
        # The host builds its menu from the item's a moment after the click.
        time.sleep(1.5)
        menus = host_menus(desktop)
        if menus:
            raise Failure("the host shows a menu after right click %d: %r" % (attempt, menus))
        wait_for("the run's end", lambda: desktop.log_text().count("Sync Now — ") >= attempt)
        # The emptied menu gets its hidden entry back before the next click.
        time.sleep(1.5)
    return app


def settings_window():
    return showing_window_with("What's New")


def find_accessible(accessible, predicate, depth=0):
    if predicate(accessible):
        return accessible
    if depth < 16:
        for child in accessible:
            if child is not None:
                found = find_accessible(child, predicate, depth + 1)
                if found is not None:
                    return found
    return None


def all_accessibles(accessible, depth=0):
    found = [accessible]
    if depth < 18:
        for child in accessible:
            if child is not None:
                found += all_accessibles(child, depth + 1)
    return found


def seed_open_week(desktop, profile_seed):
    """A signed-in profile with the demo's home club and one more, whose whole week is open to
    booking."""
    from ondrel_week import open_all_week
    seeding = subprocess.run([profile_seed, "--email", "demo@example.com", "--other-clubs", "1"],
                             env=desktop.env, input=desktop.demo.password + "\n", text=True,
                             capture_output=True)
    if seeding.returncode != 0:
        raise Failure("seeding the profile failed: " + seeding.stderr)
    config_path = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Ondrel", "config.json")
    with open(config_path, encoding="utf-8") as handle:
        config = json.load(handle)
    open_all_week(config)
    with open(config_path, "w", encoding="utf-8") as handle:
        json.dump(config, handle, indent=2, sort_keys=True)


def panel_button(name):
    """The panel's push button of that name while the panel is on screen."""
    from ondrel_week import find
    panel = accessible_panel()
    return find(panel, lambda accessible: accessible.name == name and
                accessible.getRoleName() == "push button") if panel else None


def open_book_missed_picker(desktop):
    """Syncs through the panel, then clicks Book Missed with the pointer as a member does once
    it offers sessions; returns when the panel shows the picker."""
    import pyatspi
    from ondrel_week import extents, names

    def open_panel():
        if accessible_panel() is None:
            desktop.click_icon(1)
        return wait_for("the panel", accessible_panel)

    open_panel()
    panel_button("Sync").queryAction().doAction(0)
    wait_for("the sync", lambda: any(text.startswith("Last synced: ")
                                     for text in names(accessible_panel() or open_panel())),
             90)

    def missed_enabled():
        open_panel()
        found = panel_button("Book Missed")
        return found if found is not None and \
            found.getState().contains(pyatspi.STATE_ENABLED) else None
    row = wait_for("Book Missed to offer sessions", missed_enabled, 60)
    x, y, width, height = extents(row)
    desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
    wait_for("the picker", lambda: "Book Missed — Select Sessions" in
             names(accessible_panel()) if accessible_panel() else False, 15)


def scenario_book_missed_click(desktop, profile_seed):
    """A member's click on Book Missed turns the panel into the picker in place, and Cancel turns
    it back, the panel staying open throughout."""
    from ondrel_week import extents
    seed_open_week(desktop, profile_seed)
    app = scenario_launch(desktop)
    open_book_missed_picker(desktop)
    time.sleep(1.0)
    if desktop.panel() is None or accessible_panel() is None:
        raise Failure("the panel closed when Book Missed was clicked")

    # Cancel brings the menu back in place; the pointer then leaves the panel.
    cancel = panel_button("Cancel")
    x, y, width, height = extents(cancel)
    desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
    wait_for("the menu again", lambda: panel_button("Quit Ondrel") is not None, 15)
    if desktop.panel() is None:
        raise Failure("the panel closed when the picker was cancelled")
    return app


def scenario_escape_closes_settings(desktop):
    """Escape closes the settings window, as Ctrl+W does."""
    app = scenario_launch(desktop)
    desktop.click_icon(3)
    wait_for("the settings window", settings_window)
    time.sleep(0.5)
    desktop.xdotool("key", "Escape")
    wait_for("the settings window to close", lambda: settings_window() is None)
    return app


def scenario_launch_at_login_toggle(desktop):
    """A screen reader's Toggle on Launch at Login writes the autostart entry, and the tick is
    still there when the page is shown again."""
    import pyatspi
    app = scenario_launch(desktop)
    desktop.click_icon(3)
    window = wait_for("the settings window", settings_window)
    entry = os.path.join(desktop.env["XDG_CONFIG_HOME"], "autostart", "ondrel.desktop")

    def box():
        return find_accessible(settings_window(), lambda accessible: (
            accessible.name == "Launch at Login" and accessible.getRoleName() == "check box"))
    toggle = wait_for("the Launch at Login box", box)
    action = toggle.queryAction()
    names = [action.getName(index).lower() for index in range(action.nActions)]
    if "toggle" not in names:
        raise Failure("the box offers no toggle action: %r" % names)
    action.doAction(names.index("toggle"))
    wait_for("the autostart entry", lambda: os.path.exists(entry))
    # Another page and back: the tick is the stored state.
    desktop.xdotool("key", "ctrl+2")
    time.sleep(1.0)
    desktop.xdotool("key", "ctrl+1")
    wait_for("the box ticked again", lambda: box() is not None and
             box().getState().contains(pyatspi.STATE_CHECKED))
    if window is None:
        raise Failure("no settings window")
    return app


def scenario_named_controls(desktop):
    """Every button of the settings window has a name of its own on the bus: Back and Forward,
    each info button names what it explains."""
    app = scenario_launch(desktop)
    desktop.click_icon(3)
    window = wait_for("the settings window", settings_window)
    time.sleep(1.0)
    nodes = all_accessibles(window)
    names = [node.name for node in nodes if node.getRoleName() == "push button"]
    for wanted in ("Back", "Forward", "Where do I find my DUPR ID?"):
        if wanted not in names:
            raise Failure("the settings window lacks the button %r: %r" % (wanted, names))
    if "More info" in names:
        raise Failure("an info button says only \"More info\": %r" % names)
    unnamed = [node.getRoleName() for node in nodes
               if node.getRoleName() in ("push button", "check box", "combo box", "spin button")
               and not node.name and is_showing(node)]
    if unnamed:
        raise Failure("controls without a name on the bus: %r" % unnamed)
    return app


def scenario_right_click_without_login(desktop):
    app = scenario_launch(desktop)
    desktop.click_icon(3)
    wait_for("the settings window on General with the credentials banner",
             lambda: showing_window_with("Velocour credentials are required to sync and book "
                                         "sessions."))
    return app


def scenario_right_click_sync(desktop):
    store_login()
    desktop.write_defaults({"syncCalendar": False, "syncReminders": False})
    app = scenario_launch(desktop)
    desktop.click_icon(3)
    wait_for("the run-start line", lambda: "Sync Now (calendar false, reminders false) started; "
             "settings:" in desktop.log_text())
    return app


def scenario_quit(desktop):
    app = scenario_launch(desktop)
    desktop.click_icon(1)
    left, top, width, height = wait_for("the panel", desktop.panel)
    # "Quit Ondrel" is the panel's last row.
    desktop.xdotool("mousemove", str(left + 40), str(top + height - 12), "click", "1")
    code = app.wait(TIMEOUT)
    if code != 0:
        raise Failure("quit gave exit code %d" % code)
    return None


def scenario_no_tray(desktop):
    app = scenario_launch(desktop)
    wait_for("the window Ondrel", lambda: showing_window_with("Quit Ondrel"))
    return app


def scenario_tray_later(desktop):
    app = scenario_no_tray(desktop)
    # The desktop's panel starts after the program (Launch at Login racing the session).
    desktop.start_tray_host()
    desktop.tray_icon_centre()
    wait_for("the window Ondrel to close", lambda: showing_window_with("Quit Ondrel") is None)
    desktop.click_icon(1)
    wait_for("the panel", desktop.panel)
    return app


def scenario_second_start(desktop):
    app = scenario_launch(desktop)
    second = desktop.ondrel()
    code = second.wait(TIMEOUT)
    if code != 0:
        raise Failure("the second start gave exit code %d" % code)
    wait_for("the first one's panel", desktop.panel)
    return app


def scenario_unopenable_lock(desktop):
    # A folder where the profile's lock file belongs: no copy can tell whether another runs.
    os.makedirs(os.path.join(desktop.env["XDG_DATA_HOME"], "Ondrel", ".ondrel-instance.lock"))
    refused_with(desktop, desktop.ondrel(), "could not take its lock file")
    refused_with(desktop, desktop.ondrel(), "could not take its lock file")
    return None


def scenario_other_session(desktop):
    app = scenario_launch(desktop)
    runtime = tempfile.mkdtemp(prefix="other-session-")
    os.chmod(runtime, 0o700)
    refused_with(desktop, desktop.ondrel(XDG_RUNTIME_DIR=runtime), "already running")
    if app.poll() is not None:
        raise Failure("the first copy stopped")
    return app


SCENARIOS = {
    "launch": (scenario_launch, True),
    "clicks": (scenario_clicks, True),
    "right-click-without-login": (scenario_right_click_without_login, True),
    "right-click-sync": (scenario_right_click_sync, True),
    "quit": (scenario_quit, True),
    "no-tray": (scenario_no_tray, False),
    "tray-later": (scenario_tray_later, False),
    "second-start": (scenario_second_start, True),
    "unopenable-lock": (scenario_unopenable_lock, True),
    "other-session": (scenario_other_session, True),
    "panel-on-the-bus": (scenario_panel_on_the_bus, XEMBED),
    "status-notifier": (scenario_status_notifier, STATUS_NOTIFIER),
    "status-notifier-no-menu": (scenario_status_notifier_no_menu, STATUS_NOTIFIER),
    "escape-closes-settings": (scenario_escape_closes_settings, XEMBED),
    "launch-at-login-toggle": (scenario_launch_at_login_toggle, XEMBED),
    "named-controls": (scenario_named_controls, XEMBED),
    "book-missed-click": (scenario_book_missed_click, XEMBED),
}


def run_on(desktop, demo, play, on_failure=None, log_tail=4000):
    """Starts the desktop and plays the scenario on it, then leaves no process of its own behind.
    The exit code: 0 when the program meant to keep running still runs and its log names no
    request to a host but 127.0.0.1. `on_failure` adds its own report to a failure's."""
    failed = True
    try:
        desktop.start()
        app = play()
        # A program that is meant to keep running must still be running.
        failed = app is not None and app.poll() is not None
        hosts = foreign_hosts(desktop.log_text())
        if hosts:
            failed = True
            print("FAILED: the log names requests to other hosts: %s" % ", ".join(hosts),
                  file=sys.stderr)
        return 1 if failed else 0
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        if on_failure is not None:
            on_failure()
        print(desktop.helper_report(), file=sys.stderr)
        print(desktop.log_text()[-log_tail:], file=sys.stderr)
        return 1
    finally:
        for app, output in desktop.apps:
            if app.poll() is None:
                app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
            output.seek(0)
            text = output.read()
            if failed and text:
                sys.stderr.write(text.decode(errors="replace")[-log_tail:])
        desktop.stop()
        if demo is not None:
            demo.stop()


def main(scenarios=None):
    """ondrel_e2e.py SCENARIO ONDREL DEMO_CLUB_SERVICE, or the arguments of the given scenarios."""
    name, binary, tools = sys.argv[1], sys.argv[2], sys.argv[3:]
    run, with_tray = (scenarios or SCENARIOS)[name]
    desktop = Desktop(binary, with_tray)
    demo = None
    if scenarios is None:
        demo = DemoService(tools[0])
        desktop.use_demo(demo)
        desktop.demo = demo
        tools = tools[1:]
    return run_on(desktop, demo, lambda: run(desktop, *tools))


if __name__ == "__main__":
    sys.exit(main())
