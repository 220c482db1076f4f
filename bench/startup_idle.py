#!/usr/bin/python3
"""Cold start to the tray icon shown, then idle memory and CPU of a Release ondrel.

    dbus-run-session -- scripts/with-keyring /usr/bin/python3 bench/startup_idle.py \
        build/bench/src/ondrel build/bench/tools/demo-club-service/demo-club-service \
        [--tray-program build/bench/bench/MinimalTrayProgram] [--starts 5] [--idle-seconds 600]

Each start runs on a fresh Xvfb display with the trayer tray host and an empty profile whose
every address (club relay, rating look-up, update feed) is a demo club service's on 127.0.0.1;
the time runs from the process start until the icon's window sits embedded in the tray host and
has painted the icon: enough of its pixels differ from the tray host's background. The displays
are numbered from a range of their own, each checked free (no lock file, no socket) before it is
taken.
The starts take turns: the program with an empty diagnostic log, the program with a 28 MB log of
the last days (copied in before the clock starts), and a Qt program that does nothing but show a
tray icon, the yardstick for what any Qt tray program pays. The last start of the program is then
left alone and sampled every 10 s: resident memory and CPU time from /proc.
"""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "EndToEnd"))
from ondrel_e2e import DemoService, Desktop  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
LOG_MEGABYTES = 28
MESSAGE = ("GET velocour /ux/web-schedules/v2/events/1496-20240501-03/registration "
           "for j***@example.com (200, 123 ms)")


DISPLAYS = range(7300, 7700)
# The share of the icon's pixels that must differ from the tray host's background.
PAINTED_SHARE = 0.1


def display_is_free(number):
    return not os.path.exists("/tmp/.X%d-lock" % number) and \
        not os.path.exists("/tmp/.X11-unix/X%d" % number)


def start_on_free_display(desktop):
    """Desktop.start, on the first display of the range that no server holds."""
    chosen = {}

    def start_display(_number):
        for number in DISPLAYS:
            if number not in chosen and display_is_free(number):
                chosen[number] = True
                return original(number)
        raise RuntimeError("no free display number in %d-%d" % (DISPLAYS[0], DISPLAYS[-1]))

    original = desktop.start_display
    desktop.start_display = start_display
    desktop.start()


def pixels(desktop, x, y, width, height):
    """The screen's pixels in the rectangle, three bytes each."""
    return subprocess.run(["import", "-silent", "-window", "root", "-crop",
                           "%dx%d+%d+%d" % (width, height, x, y), "-depth", "8", "rgb:-"],
                          env=desktop.env, check=True, capture_output=True).stdout


def embedded_icon(desktop):
    host = desktop.tray_host_shape()
    if host is None:
        return None
    left, top, width, height = host
    for x, y, w, h in desktop.windows(False):
        centre = (x + w // 2, y + h // 2)
        if 1 < w <= 64 and 1 < h <= 64 and left <= centre[0] < left + width and \
                top <= centre[1] < top + height:
            return host, (x, y, w, h)
    return None


def icon_painted(desktop):
    found = embedded_icon(desktop)
    if found is None:
        return False
    (host_left, host_top, _, _), (x, y, w, h) = found
    try:
        background = pixels(desktop, host_left, host_top, 1, 1)
        icon = pixels(desktop, x, y, w, h)
    except subprocess.CalledProcessError:
        return False
    if len(background) != 3 or len(icon) != 3 * w * h:
        return False
    differing = sum(1 for at in range(0, len(icon), 3) if icon[at:at + 3] != background)
    return differing >= PAINTED_SHARE * w * h


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid, encoding="ascii") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_kib(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as handle:
        for line in handle:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def make_large_log(folder):
    """About 28 MB of request lines over the last three and a half days, one file a day, each
    named for the day of its lines, as the program writes them."""
    os.makedirs(folder)
    now = datetime.datetime.now().astimezone()
    span = datetime.timedelta(days=3, hours=12)
    count = LOG_MEGABYTES * 1024 * 1024 // 160
    files = {}
    for index in range(count):
        moment = now - span + span * index / count
        name = "debug-%s.log" % moment.strftime("%Y-%m-%d")
        if name not in files:
            files[name] = open(os.path.join(folder, name), "w", encoding="utf-8")
            files[name].write("# Ondrel benchmark log for %s\n" % moment.strftime("%Y-%m-%d"))
        files[name].write("%s.%03d %s [INFO] [network] %s\n" % (
            moment.strftime("%Y-%m-%d %H:%M:%S"), moment.microsecond // 1000,
            moment.strftime("%z"), MESSAGE))
    for handle in files.values():
        handle.close()


def one_start(command, demo, large_log=None):
    home = tempfile.mkdtemp(prefix="ondrel-bench-")
    os.environ["HOME"] = home
    desktop = Desktop(command, True)
    desktop.use_demo(demo)
    # The icon is found by its window's class name; the yardstick program takes the same one.
    desktop.env["RESOURCE_NAME"] = "ondrel"
    if large_log:
        shutil.copytree(large_log, os.path.join(desktop.env["XDG_STATE_HOME"], "Ondrel", "logs"))
        subprocess.run(["sync"], check=False)
    start_on_free_display(desktop)
    started = time.monotonic()
    app = desktop.ondrel()
    while not icon_painted(desktop):
        if app.poll() is not None or time.monotonic() - started > 60:
            raise RuntimeError("the icon never showed: " + command)
        time.sleep(0.005)
    return desktop, app, time.monotonic() - started, home


def summary(name, times):
    return "%-22s median %4.0f ms, min %4.0f ms, max %4.0f ms (%d starts)" % (
        name, statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000, len(times))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("demo_service")
    parser.add_argument("--tray-program",
                        help="the minimal Qt tray program (bench/MinimalTrayProgram)")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--idle-seconds", type=int, default=600)
    arguments = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="ondrel-bench-log-")
    large_log = os.path.join(scratch, "logs")
    make_large_log(large_log)
    demo = DemoService(arguments.demo_service)
    kinds = [("empty log", arguments.binary, None),
             ("%d MB log" % LOG_MEGABYTES, arguments.binary, large_log)]
    if arguments.tray_program:
        kinds.append(("minimal Qt tray", arguments.tray_program, None))
    times = {name: [] for name, _, _ in kinds}
    last = None
    try:
        for index in range(arguments.starts):
            for name, command, log in kinds:
                desktop, app, seconds, home = one_start(command, demo, log)
                times[name].append(seconds)
                if index + 1 == arguments.starts and command == arguments.binary and log is None:
                    last = (desktop, app, home)
                    continue
                app.terminate()
                app.wait()
                desktop.stop()
                shutil.rmtree(home, ignore_errors=True)
        print("cold start to icon:")
        for name, _, _ in kinds:
            print("  " + summary(name, times[name]))
        empty = statistics.median(times["empty log"])
        print("  %d MB log / empty log: %.2f" % (
            LOG_MEGABYTES, statistics.median(times["%d MB log" % LOG_MEGABYTES]) / empty))
        if arguments.tray_program:
            print("  empty log / minimal Qt tray: %.2f" % (
                empty / statistics.median(times["minimal Qt tray"])))
        sys.stdout.flush()

        desktop, app, home = last
        if arguments.idle_seconds > 0:
            time.sleep(5)
            cpu_before = cpu_seconds(app.pid)
            begun = time.monotonic()
            samples = []
            while time.monotonic() - begun < arguments.idle_seconds:
                samples.append(rss_kib(app.pid))
                time.sleep(10)
            elapsed = time.monotonic() - begun
            cpu = cpu_seconds(app.pid) - cpu_before
            print("idle over %.0f s: RSS first %d KiB, last %d KiB, max %d KiB; CPU %.2f s "
                  "(%.3f %%)" % (elapsed, samples[0], samples[-1], max(samples), cpu,
                                 cpu / elapsed * 100))
        app.terminate()
        app.wait()
        desktop.stop()
        shutil.rmtree(home, ignore_errors=True)
    finally:
        demo.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
