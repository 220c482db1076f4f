#!/usr/bin/python3
"""The windows where the member sees them: the real ondrel on a screen of a real size, with a
window manager and a tray host, read through the accessibility bus.

    ondrel_screen.py SCENARIO-WIDTHxHEIGHT-TEXTSIZE ONDREL DEMO_CLUB_SERVICE

Run inside its own dbus-run-session and scripts/with-keyring, like ondrel_e2e.py. With
ONDREL_SCREENSHOT_DIR set, each step leaves a picture of the whole screen there.
"""

import datetime
import email.utils
import http.server
import os
import re
import subprocess
import sys
import threading
import time
import urllib.request

from PIL import ImageFont

from ondrel_e2e import (TIMEOUT, DemoService, Desktop, Failure, accessible_windows, is_showing,
                        open_book_missed_picker, run_on, seed_open_week, showing_window_with,
                        wait_for)

COMBO_ARROW_ROOM = 16
TRAY_BAR = 30
BODY_PIXELS = 13
# What's New lists these releases older than the demo feed's, so that its list is long.
OLDER_RELEASES = 24
OLDEST_RELEASE = datetime.datetime(2023, 1, 2, 9, tzinfo=datetime.timezone.utc)
RELEASE = re.compile(r"^v\d")


class Screen(Desktop):
    """A desktop of the given size under openbox, with trayer docked at an edge, the top right
    one unless told otherwise."""

    def __init__(self, binary, width, height, tray_edge="top", tray_align="right"):
        super().__init__(binary, True)
        self.size = (width, height)
        self.SCREEN = ["-screen", "0", "%dx%dx24" % self.size, "-dpi", "96"]
        # A bar as tall as many desktops have: trayer then gives each icon a slot 22 px wide and
        # as tall as the bar.
        self.TRAY_HOST = ["trayer", "--edge", tray_edge, "--align", tray_align, "--widthtype",
                          "request", "--height", str(TRAY_BAR), "--SetDockType", "true",
                          "--SetPartialStrut", "true"]
        self.shots = os.environ.get("ONDREL_SCREENSHOT_DIR")
        self.scenario = ""

    def display_started(self):
        # A display another scenario is just giving up answers at first and then goes: the window
        # manager finds no display, and the scenario starts again on another number.
        manager = self.spawn(["openbox", "--sm-disable"])
        try:
            wait_for("the window manager",
                     lambda: manager.poll() is not None or self.manager_answers(), timeout=10.0)
        except Failure:
            pass
        if manager.poll() is None and self.manager_answers():
            return True
        if manager.poll() is None:
            manager.kill()
        manager.wait()
        return False

    def manager_answers(self):
        try:
            # xprop names the property in its answer even when it is not set yet.
            return "=" in self.root_property("_NET_WORKAREA")
        except subprocess.CalledProcessError:
            return False

    def root_property(self, name):
        return subprocess.run(["xprop", "-root", name], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def available(self):
        """The screen's available geometry: the work area the window manager leaves free."""
        text = self.root_property("_NET_WORKAREA")
        values = [int(value) for value in text.split("=", 1)[1].replace(",", " ").split()]
        return tuple(values[:4])

    def activate(self, accessible):
        """Gives the keyboard to the program's window that the accessible lies in."""
        x, y, width, height = extents(accessible)
        holding = []
        for window in self.xdotool("search", "--onlyvisible", "--classname", "^ondrel$").split():
            left, top, window_width, window_height = self.shape(window)
            if left <= x + width // 2 < left + window_width and \
                    top <= y + height // 2 < top + window_height:
                # Of overlapping windows, the one whose shape is the accessible's.
                holding.append((abs(left - x) + abs(top - y) + abs(window_width - width) +
                                abs(window_height - height), window))
        if not holding:
            raise Failure("no window of the program holds %r" % ((x, y, width, height),))
        self.xdotool("windowactivate", "--sync", min(holding)[1])
        time.sleep(0.3)

    def picture(self, step):
        """The whole screen as the member sees it, kept when pictures are asked for."""
        if not self.shots:
            return None
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, "screen-%s-%s.png" % (self.scenario, step))
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       capture_output=True)
        return path


class LongFeed:
    """The demo service's update feed with many older releases after its own, served on
    127.0.0.1 for as long as the test runs."""

    ITEM = ("<item><title>Version 0.%(n)d</title><pubDate>%(date)s</pubDate>"
            "<vc:shortVersion>0.%(n)d</vc:shortVersion><vc:build>1</vc:build>"
            "<description><![CDATA[<ul><li>Release 0.%(n)d mends what 0.%(p)d left: sync, "
            "reminders and the calendar pages each got a little better.</li></ul>]]>"
            "</description></item>")

    def __init__(self, demo):
        with urllib.request.urlopen(demo.base + "/updates/appcast.xml", timeout=10) as answer:
            document = answer.read().decode()
        older = "".join(self.ITEM % {
            "n": number, "p": number - 1,
            "date": email.utils.format_datetime(OLDEST_RELEASE + datetime.timedelta(weeks=number))}
            for number in range(OLDER_RELEASES, 0, -1))
        body = document.replace("</channel>", older + "</channel>").encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/rss+xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.address = "http://127.0.0.1:%d/appcast.xml" % server.server_address[1]


# Reading the accessibility bus.

def extents(accessible):
    import pyatspi
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def inside(inner, outer, slack=0):
    x, y, width, height = inner
    left, top, outer_width, outer_height = outer
    return (x >= left - slack and y >= top - slack and
            x + width <= left + outer_width + slack and y + height <= top + outer_height + slack)


def intersection(one, other):
    left = max(one[0], other[0])
    top = max(one[1], other[1])
    right = min(one[0] + one[2], other[0] + other[2])
    bottom = min(one[1] + one[3], other[1] + other[3])
    if right <= left or bottom <= top:
        return None
    return (left, top, right - left, bottom - top)


def read_afresh(read):
    """What `read` gives, or None where the program rebuilt what it read, or was too busy
    laying it out to answer in time: the caller reads again."""
    from gi.repository import GLib
    try:
        return read()
    except (GLib.Error, NotImplementedError):
        return None


def role(accessible):
    try:
        return accessible.getRoleName()
    except Exception:  # noqa: BLE001 - a node can leave the bus while it is read
        return ""


def has_state(accessible, state):
    try:
        return accessible.getState().contains(state)
    except Exception:  # noqa: BLE001
        return False


class Node:
    """An accessible with the part of the screen its scroll areas let it show."""

    def __init__(self, accessible, visible, parent):
        self.accessible = accessible
        self.visible = visible
        self.parent = parent
        self.role = role(accessible)
        self.name = accessible.name or ""
        self.box = extents(accessible)

    def shown(self):
        return intersection(self.box, self.visible)


def walk(window, depth=40):
    """Every showing node under the window, each with the part of the screen it can show in: a
    widget shows only inside its parent, so a page's content only through its scroll area."""
    import pyatspi
    found = []
    # What the bus kept of an earlier reading can lack widgets shown since.
    try:
        window.clearCache()
    except Exception:  # noqa: BLE001 - an older binding without the call reads afresh anyway
        pass

    def visit(accessible, visible, level, parent):
        node = Node(accessible, visible, parent)
        found.append(node)
        if level >= depth:
            return
        inner = intersection(visible, node.box) or (0, 0, 0, 0)
        for child in accessible:
            if child is not None and has_state(child, pyatspi.STATE_SHOWING):
                visit(child, inner, level + 1, node)

    visit(window, extents(window), 0, None)
    return found


def settings_window():
    for window in accessible_windows():
        if is_showing(window) and "What's New" in flat_names(window, 8):
            return window
    return None


def flat_names(accessible, depth):
    found = [accessible.name] if accessible.name else []
    if depth > 0:
        for child in accessible:
            if child is not None:
                found += flat_names(child, depth - 1)
    return found


def focused(nodes):
    import pyatspi
    hits = [node for node in nodes if has_state(node.accessible, pyatspi.STATE_FOCUSED)]
    return hits[-1] if hits else None


class Member:
    """The member at a screen of a given size and text size."""

    def __init__(self, screen, text_size):
        self.screen = screen
        self.text_size = text_size
        self.font = ImageFont.truetype("DejaVuSans.ttf", BODY_PIXELS + text_size)
        self.problems = []

    def text_width(self, text):
        return self.font.getlength(text)

    def fault(self, text):
        self.problems.append(text)

    def check_window(self, window, what, floating_cancel=False, sideways=True, focus=True):
        """The rules every window keeps wherever it opens; with `floating_cancel`, also that no
        control shows under the page's floating Cancel; without `sideways`, the window may
        scroll sideways; without `focus`, the member has scrolled the focus out of view."""
        available = self.screen.available()
        box = extents(window)
        if not inside(box, available):
            self.fault("%s %r lies outside the available geometry %r" % (what, box, available))
        nodes = walk(window)
        if focus:
            self.check_focus(nodes, what)
        self.check_combos(nodes, what)
        if floating_cancel:
            self.check_cancel_bar(nodes, what)
        if sideways:
            self.check_no_sideways_scrolling(nodes, what)
        return nodes

    def check_focus(self, nodes, what):
        node = focused(nodes)
        # A container taller than the window, a list's inside, cannot be wholly in view.
        if node is None or node.role in ("frame", "window", "dialog", "filler"):
            return
        if not inside(node.box, node.visible):
            self.fault("%s: the focused %s %r at %r is outside the visible %r" %
                       (what, node.role, node.name, node.box, node.visible))

    def check_combos(self, nodes, what):
        for node in nodes:
            if node.role != "combo box" or not node.name:
                continue
            needed = self.text_width(node.name) + COMBO_ARROW_ROOM
            if node.box[2] < needed:
                self.fault("%s: the combo box %r is %d px wide, its text needs %d" %
                           (what, node.name, node.box[2], needed))

    def check_cancel_bar(self, nodes, what):
        bars = [node for node in nodes
                if node.role == "push button" and node.name == "Cancel" and node.shown()]
        for bar in bars:
            x, y, width, height = bar.box
            # The panel around the floating button.
            room = (x - 12, y - 12, width + 24, height + 24)
            for node in nodes:
                if node is bar or node.role not in CONTROL_ROLES:
                    continue
                shown = node.shown()
                if shown and intersection(shown, room):
                    self.fault("%s: the %s %r at %r lies under the floating Cancel at %r" %
                               (what, node.role, node.name, shown, room))

    def check_no_sideways_scrolling(self, nodes, what):
        for node in nodes:
            if node.role == "scroll bar" and node.shown() and node.box[2] > node.box[3]:
                self.fault("%s: a horizontal scroll bar shows at %r" % (what, node.box))

    def finish(self):
        if self.problems:
            raise Failure("\n  ".join(["what the member sees is wrong:"] + self.problems))


CONTROL_ROLES = ("push button", "check box", "toggle button", "combo box", "text", "radio button",
                 "spin button", "slider", "password text", "entry", "page tab", "list item")


# The steps of a scenario.

def launch(screen):
    app = screen.ondrel()
    wait_for("the launch line", lambda: "Launched " in screen.log_text())
    return app


def find_node(nodes, node_role, name):
    return next((node for node in nodes if node.role == node_role and node.name == name), None)


def press(accessible):
    accessible.queryAction().doAction(0)


def wait_settled(what, read, settle=0.6, timeout=TIMEOUT):
    """Reads until two readings `settle` seconds apart agree, and returns the last."""
    previous = [None]

    def stable():
        value = read()
        same = value is not None and value == previous[0]
        previous[0] = value
        return value if same else None

    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = stable()
        if value is not None:
            return value
        time.sleep(settle)
    raise Failure("timed out waiting for " + what + " to settle")


def press_named(window, node_role, name, prefix=False):
    """Presses the control through its action, reading it afresh while the bus still names
    an object that has gone; with `prefix`, the first whose name starts with `name`."""
    from gi.repository import GLib

    def pressed():
        node = next((node for node in walk(window) if node.role == node_role and (
            node.name.startswith(name) if prefix else node.name == name)), None)
        if node is None:
            return None
        try:
            press(node.accessible)
        except GLib.Error:
            return None
        return node

    return wait_for("%s %r to press" % (node_role, name), pressed)


def open_page(window, title):
    press_named(window, "push button", title)
    time.sleep(0.8)


SIDEBAR = ("General", "Reminders", "Calendar", "Book Now", "Book Missed", "Logs", "What's New",
           "Contact", "Upcoming")
# The room a sidebar row takes besides its title: the symbol, the gap and the two insets.
SIDEBAR_ROOM = 16 + 8 + 2 * 10


def check_tray_icon(screen, member):
    """The icon keeps the picture's round shape in the tray host's slot, whatever its shape."""
    x, y = screen.tray_icon_centre()
    slot = next(shape for shape in screen.windows(False)
                if shape[0] <= x < shape[0] + shape[2] and shape[1] <= y < shape[1] + shape[3]
                and shape[2] <= 64)
    time.sleep(0.5)
    path = screen.picture("tray") or os.path.join(screen.env["HOME"], "tray.png")
    if not screen.shots:
        subprocess.run(["import", "-window", "root", path], env=screen.env, check=True)
    from PIL import Image
    with Image.open(path) as picture:
        left, top, width, height = slot
        icon = picture.convert("RGB").crop((left, top, left + width, top + height))
    background = icon.getpixel((0, 0))
    drawn = [(px, py) for px in range(icon.width) for py in range(icon.height)
             if max(abs(a - b) for a, b in zip(icon.getpixel((px, py)), background)) > 40]
    if not drawn:
        member.fault("the tray icon draws nothing in its slot %r" % (slot,))
        return
    drawn_width = max(px for px, _ in drawn) - min(px for px, _ in drawn) + 1
    drawn_height = max(py for _, py in drawn) - min(py for _, py in drawn) + 1
    if abs(drawn_width - drawn_height) > 2:
        member.fault("the tray icon is drawn %dx%d in its %dx%d slot: not round" %
                     (drawn_width, drawn_height, width, height))


def check_sidebar(window, member):
    """Each sidebar title is whole at the text size, so no two read alike."""
    nodes = walk(window)
    for title in SIDEBAR:
        node = find_node(nodes, "push button", title)
        if node is None:
            member.fault("the sidebar has no %r" % title)
            continue
        needed = member.text_width(title) + SIDEBAR_ROOM
        if node.box[2] < needed:
            member.fault("the sidebar's %r is %d px wide, its title needs %d" %
                         (title, node.box[2], needed))


def check_login_in_view(screen, window, member):
    """The page opened for the login shows the e-mail field, and it has the focus."""
    def email_focus():
        node = focused(walk(window))
        if node is None or node.role not in ("text", "entry"):
            return None
        return node.box + node.visible

    box = wait_settled("the e-mail field's focus", email_focus)
    if not inside(box[:4], box[4:]):
        member.fault("the focused e-mail field at %r lies outside the visible part %r of "
                     "General" % (box[:4], box[4:]))
    screen.picture("login")


def check_cancel_bar(screen, window, member):
    """An edit shows the floating Cancel; wherever the page is scrolled no control is under it."""
    screen.activate(window)
    screen.xdotool("type", "--delay", "20", "m")
    try:
        wait_for("the floating Cancel", lambda: find_node(walk(window), "push button", "Cancel"),
                 timeout=8.0)
    except Failure:
        screen.picture("cancel")
        member.fault("General with an edit: no Cancel on the accessibility bus")
        return
    for step, keys in enumerate(("Tab Tab Tab", "Tab Tab Tab Tab", "ctrl+End")):
        screen.xdotool("key", "--delay", "40", *keys.split())
        time.sleep(0.6)
        member.check_window(window, "General with an edit (%d)" % step, floating_cancel=True)
    screen.picture("cancel")
    press_named(window, "push button", "Cancel")


def check_export_dialog(screen, window, member):
    """The export dialog opens inside the screen with its login warning whole."""
    press_named(window, "push button", "Export…")
    warning_text = "Logins are saved as plain text in the file. Keep it private."

    def dialog():
        for candidate in accessible_windows():
            if is_showing(candidate) and warning_text in flat_names(candidate, 12):
                return candidate
        return None

    shown = wait_for("the export dialog", dialog)
    time.sleep(0.8)
    screen.picture("export")
    nodes = member.check_window(shown, "the export dialog")
    warning = next((node for node in nodes if node.name == warning_text), None)
    if warning is not None:
        font = ImageFont.truetype("DejaVuSans.ttf", 10)
        ascent, descent = font.getmetrics()
        lines = max(1, -(-int(font.getlength(warning_text)) // max(1, warning.box[2])))
        # The font's own line height runs a pixel or two under this measure's.
        if warning.box[3] < lines * (ascent + descent) - 2:
            member.fault("the export warning is %d px tall for %d line(s) of %d px" %
                         (warning.box[3], lines, ascent + descent))
    screen.xdotool("key", "Escape")
    wait_for("the export dialog to close", lambda: dialog() is None)


def check_account_picker(screen, window, member):
    """After Allow Access on a fresh profile the account picker, first shown with "—", fits
    its longest account."""
    open_page(window, "Calendar")
    press_named(window, "push button", "Allow Access")

    def filled():
        combos = [node for node in walk(window) if node.role == "combo box"]
        return combos if combos and all(node.name and node.name != "—" for node in combos) \
            else None

    combos = wait_for("the filled account picker", filled)
    time.sleep(0.5)
    screen.picture("calendar")
    for combo in combos:
        longest = max((member.text_width(text) for text in combo_items(combo)), default=0)
        if combo.box[2] < longest + COMBO_ARROW_ROOM:
            member.fault("the picker %r is %d px wide, its longest item needs %d" %
                         (combo.name, combo.box[2], longest + COMBO_ARROW_ROOM))
    member.check_window(window, "Calendar after Allow Access")


def combo_items(node):
    items = []

    def visit(accessible, depth):
        for child in accessible:
            if child is None:
                continue
            if role(child) in ("list item", "menu item") and child.name:
                items.append(child.name)
            if depth < 3:
                visit(child, depth + 1)
    visit(node.accessible, 0)
    return items


def check_whats_new(screen, window, member):
    """Collapsed summaries end in "…" where they are cut, headers are whole, and a release
    opened far down stays in view."""
    open_page(window, "What's New")
    wait_for("the releases", lambda: any(
        node.role == "push button" and node.name.startswith("v") for node in walk(window)))
    time.sleep(0.5)
    screen.picture("whatsnew")
    nodes = member.check_window(window, "What's New")
    headers = [node for node in nodes if node.role == "push button" and
               node.name.startswith("v") and node.shown()]
    for header in headers:
        for label in labels_under(header, nodes):
            if not inside(label.box, header.box, slack=1):
                member.fault("the release header %r cuts its text %r: %r outside %r" %
                             (header.name, label.name, label.box, header.box))
    caption = ImageFont.truetype("DejaVuSans.ttf", 10 + member.text_size)
    for node in nodes:
        if node.role == "label" and node.shown() and node.box[2] <= 210 and \
                caption.getlength(node.name) > node.box[2] + 1:
            member.fault("What's New cuts %r to %d px with no \u2026" % (node.name, node.box[2]))
    check_release_opened_far_down(screen, window, member, headers)


def release_headers(window):
    """The release headers wholly in view, top to bottom."""
    return sorted((node for node in walk(window) if node.role == "push button" and
                   RELEASE.match(node.name) and inside(node.box, node.visible)),
                  key=lambda node: node.box[1])


def check_release_opened_far_down(screen, window, member, headers):
    """A release opened while the list is scrolled far down stays where it was on screen: the
    list neither jumps to the top nor moves the release out of view."""
    if not headers:
        member.fault("What's New shows no release")
        return
    left, top, width, height = headers[0].box
    screen.activate(window)
    screen.xdotool("mousemove", str(left + width // 2), str(top + height // 2))
    for _ in range(40):
        screen.xdotool("click", "5")
    time.sleep(0.8)
    shown = release_headers(window)
    if not shown or shown[0].name == headers[0].name:
        member.fault("What's New did not scroll down its %d releases" % OLDER_RELEASES)
        return
    target = shown[len(shown) // 2]
    press(target.accessible)
    time.sleep(1.2)
    screen.picture("whatsnew-opened")
    after = find_node(walk(window), "push button", target.name)
    if after is None or not inside(after.box, after.visible):
        member.fault("opening %r far down moved it out of view: %r in %r" % (
            target.name, after and after.box, after and after.visible))
    elif abs(after.box[1] - target.box[1]) > 2:
        member.fault("opening %r moved it from y %d to %d" %
                     (target.name, target.box[1], after.box[1]))
    if any(node.name == headers[0].name for node in release_headers(window)):
        member.fault("opening %r jumped the list to the top" % target.name)


def labels_under(parent, nodes):
    def descends(node):
        while node is not None:
            if node.parent is parent:
                return True
            node = node.parent
        return False
    return [node for node in nodes if node.role == "label" and descends(node)]


def documentation_window():
    for candidate in accessible_windows():
        if is_showing(candidate) and candidate.name == "Ondrel Documentation":
            return candidate
    return None


def documentation_on(topic):
    """The documentation window while it shows the topic selected."""
    import pyatspi
    shown = documentation_window()
    return shown if shown is not None and any(
        node.role == "list item" and node.name == topic and
        has_state(node.accessible, pyatspi.STATE_SELECTED) for node in walk(shown)) else None


def check_documentation(screen, window, member):
    """The documentation window opens inside the screen, and no topic needs a sideways scroll
    bar: neither the topic list nor the page beside it."""
    screen.activate(window)
    screen.xdotool("key", "ctrl+shift+0")
    shown = wait_for("the documentation window", documentation_window)
    time.sleep(1.0)
    screen.picture("documentation")
    nodes = member.check_window(shown, "the documentation window")
    topics = next((node for node in nodes if node.role == "list"), None)
    if topics is None:
        member.fault("the documentation window has no topic list")
        return
    items = [node.name for node in nodes if node.role == "list item" and node.parent is topics]
    x, y, width, height = next(node for node in nodes if node.parent is topics).box
    screen.activate(shown)
    screen.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
    for index, topic in enumerate(items):
        if index > 0:
            screen.xdotool("key", "Down")
        shown = wait_for("the topic %r" % topic,
                         lambda: read_afresh(lambda: documentation_on(topic)), timeout=5.0)
        time.sleep(0.3)
        member.check_window(shown, "the documentation topic %r" % topic)
    screen.picture("documentation-last")


def scenario_first_start(screen, member):
    """A new member's first look: no login yet, no calendar access."""
    screen.env["ONDREL_FEED_URL"] = LongFeed(screen.demo).address
    app = launch(screen)
    check_tray_icon(screen, member)
    screen.click_icon(3)
    window = wait_for("the settings window", settings_window)
    check_login_in_view(screen, window, member)
    member.check_window(window, "General on the first start")
    check_sidebar(window, member)
    check_cancel_bar(screen, window, member)
    check_export_dialog(screen, window, member)
    check_account_picker(screen, window, member)
    check_whats_new(screen, window, member)
    check_documentation(screen, window, member)
    return app


def panel_window():
    for window in accessible_windows():
        if is_showing(window) and "Quit Ondrel" in flat_names(window, 8):
            return window
    return None


def scenario_panel(screen, member):
    """The tray panel opens under the icon inside the screen's available geometry."""
    app = launch(screen)
    screen.click_icon(1)
    panel = wait_for("the panel", panel_window)
    shape = wait_settled("the panel's place", screen.panel)
    screen.picture("panel")
    available = screen.available()
    if not inside(shape, available):
        member.fault("the panel %r lies outside the available geometry %r" % (shape, available))
    member.check_window(panel, "the panel")
    return app


def open_settings_from_panel(screen):
    """The settings window through the panel's row, as a signed-in member opens it: a right
    click would sync."""
    screen.click_icon(1)
    panel = wait_for("the panel", panel_window)
    press_named(panel, "push button", "Settings...")
    return wait_for("the settings window", settings_window)


def scenario_book_missed(screen, member):
    """The panel turned into the Book Missed picker lies inside the screen's available geometry
    by the tray icon, wherever that is, its Book Selected button whole."""
    seed_open_week(screen, screen.profile_seed)
    app = launch(screen)
    open_book_missed_picker(screen)
    picker = wait_for("the picker on the bus",
                      lambda: showing_window_with("Book Missed — Select Sessions"))
    shape = wait_settled("the picker's place", screen.panel)
    screen.picture("book-missed")
    available = screen.available()
    if not inside(shape, available):
        member.fault("the Book Missed picker %r lies outside the available geometry %r" %
                     (shape, available))
    x, y = screen.tray_icon_centre()
    left, top, width, height = shape
    if not (left <= x < left + width and top - TRAY_BAR <= y <= top + height + TRAY_BAR):
        member.fault("the Book Missed picker %r is not by the tray icon at %r" % (shape, (x, y)))
    nodes = member.check_window(picker, "the Book Missed picker")
    book = next((node for node in nodes if node.role == "push button" and
                 node.name.startswith("Book Selected")), None)
    if book is None:
        member.fault("the Book Missed picker has no Book Selected button")
    elif not inside(book.box, shape) or not inside(book.box, available) or \
            book.shown() != book.box:
        member.fault("%r at %r is cut: the picker is %r, the screen's available geometry %r" %
                     (book.name, book.box, shape, available))
    return app


def priority_rows(window):
    """The rows of the Session Priorities list wholly in view, top to bottom, each as its check
    box first and the nodes beside it."""
    nodes = walk(window)
    listing = find_node(nodes, "list", "Session Priorities")
    if listing is None:
        return []
    rows = {}
    for node in nodes:
        if node.role in ("check box", "push button", "image") and descends_from(node, listing):
            rows.setdefault(id(node.parent), []).append(node)
    found = []
    for parts in rows.values():
        box = next((node for node in parts if node.role == "check box"), None)
        if box is not None and all(inside(node.box, node.visible) for node in parts):
            found.append([box] + [node for node in parts if node is not box])
    return sorted(found, key=lambda parts: parts[0].box[1])


def descends_from(node, ancestor):
    while node is not None:
        if node.parent is ancestor:
            return True
        node = node.parent
    return False


def page_scroll_bar(window):
    bars = [node for node in walk(window) if node.role == "scroll bar" and node.shown() and
            node.box[3] > node.box[2]]
    return max(bars, key=lambda node: node.box[3]) if bars else None


def scroll_page(screen, window, button, until, readings=40):
    """Turns the wheel over the page's scroll bar, two notches between readings, until `until`
    gives a value; rows come into view from the bottom, so none passes the top unread."""
    bar = wait_for("the page's scroll bar", lambda: read_afresh(lambda: page_scroll_bar(window)))
    x, y, width, height = bar.box
    screen.activate(window)
    screen.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
    for _ in range(readings):
        found = read_afresh(until)
        if found:
            return found
        screen.xdotool("click", "--repeat", "2", "--delay", "50", button)
        time.sleep(0.2)
    return read_afresh(until)


def drag(screen, start, end, steps=12):
    """A member's drag with the pointer: press, move in steps, release."""
    screen.xdotool("mousemove", str(start[0]), str(start[1]), "mousedown", "1")
    for step in range(1, steps + 1):
        time.sleep(0.05)
        screen.xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // steps),
                       str(start[1] + (end[1] - start[1]) * step // steps))
    time.sleep(0.3)
    screen.xdotool("mouseup", "1")


def scenario_priorities(screen, member):
    """After a member drags a priority row to the top, the floating Cancel covers no control
    wherever the page is scrolled, and the first row's buttons are in view."""
    seed_open_week(screen, screen.profile_seed)
    app = launch(screen)
    window = open_settings_from_panel(screen)
    open_page(window, "Reminders")

    def first_rows():
        found = priority_rows(window)
        return found if len(found) >= 3 else None

    rows = scroll_page(screen, window, "5", first_rows)
    if not rows:
        raise Failure("the Session Priorities rows do not come into view")
    moved = rows[1][0].name
    handle = next(node for node in rows[1] if node.role == "image")
    top = rows[0][0].parent.box
    drag(screen, (handle.box[0] + handle.box[2] // 2, handle.box[1] + handle.box[3] // 2),
         (handle.box[0] + handle.box[2] // 2, top[1] + 4))
    try:
        wait_for("the floating Cancel", lambda: read_afresh(
            lambda: find_node(walk(window), "push button", "Cancel")), timeout=8.0)
    except Failure:
        screen.picture("priorities")
        raise Failure("the drag of %r left no Cancel on the accessibility bus" % moved)
    time.sleep(1.0)
    screen.picture("priorities")
    member.check_window(window, "Session Priorities after a drag", floating_cancel=True)
    first = priority_rows(window)
    if not first or first[0][0].name != moved:
        member.fault("after the drag of %r the first row in view is %r" %
                     (moved, first and first[0][0].name))
    for node in (first[0] if first else []):
        if node.role == "push button" and not inside(node.box, node.visible):
            member.fault("the first row's %r at %r is not wholly visible in %r" %
                         (node.name, node.box, node.visible))
    for button, what in (("5", "at the end"), ("4", "at the top")):
        scroll_page(screen, window, button, lambda: None, readings=30)
        time.sleep(0.5)
        member.check_window(window, "Session Priorities after a drag, " + what,
                            floating_cancel=True, focus=False)
    screen.picture("priorities-top")
    return app


# Each scenario with the edge and the end of it where the tray host docks.
SCENARIOS = {
    "first-start": (scenario_first_start, "top", "right"),
    "panel": (scenario_panel, "top", "right"),
    "panel-tray-bottom-left": (scenario_panel, "bottom", "left"),
    "book-missed": (scenario_book_missed, "top", "right"),
    "book-missed-tray-bottom-left": (scenario_book_missed, "bottom", "left"),
    "priorities": (scenario_priorities, "top", "right"),
}


def main():
    """ondrel_screen.py NAME-WIDTHxHEIGHT-TEXTSIZE ONDREL DEMO_CLUB_SERVICE [DEMO_PROFILE_SEED]"""
    scenario, binary, service = sys.argv[1:4]
    name, size, text_size = scenario.rsplit("-", 2)
    run, tray_edge, tray_align = SCENARIOS[name]
    width, height = (int(value) for value in size.split("x"))
    screen = Screen(binary, width, height, tray_edge, tray_align)
    screen.scenario = scenario
    screen.profile_seed = sys.argv[4] if len(sys.argv) > 4 else None
    member = Member(screen, int(text_size))
    screen.write_defaults({"appFontSizeOffset": int(text_size)})
    demo = DemoService(service)
    screen.use_demo(demo)
    screen.demo = demo

    def play():
        app = run(screen, member)
        member.finish()
        return app

    def report():
        screen.picture("failed")
        if member.problems:
            print("  and before it:\n  " + "\n  ".join(member.problems), file=sys.stderr)

    return run_on(screen, demo, play, report, log_tail=3000)


if __name__ == "__main__":
    sys.exit(main())
