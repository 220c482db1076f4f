#!/usr/bin/python3
"""Cold start to the tray icon shown, then idle memory and CPU of a Release ondrel.

    dbus-run-session -- scripts/with-keyring /usr/bin/python3 bench/startup_idle.py \
        build/bench/src/ondrel [--starts 5] [--idle-seconds 600]

Each start runs on a fresh Xvfb display with the trayer tray host and an empty profile; the time
runs from the process start until the icon's window sits embedded in the tray host. The last start
is then left alone and sampled every 10 s: resident memory and CPU time from /proc.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "EndToEnd"))
from ondrel_e2e import Desktop  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def icon_embedded(desktop):
    host = desktop.tray_host_shape()
    if host is None:
        return False
    left, top, width, height = host
    for x, y, w, h in desktop.windows(False):
        centre = (x + w // 2, y + h // 2)
        if 1 < w <= 64 and 1 < h <= 64 and left <= centre[0] < left + width and \
                top <= centre[1] < top + height:
            return True
    return False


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


def fresh_profile():
    home = tempfile.mkdtemp(prefix="ondrel-bench-")
    os.environ["HOME"] = home
    return home


def one_start(binary):
    home = fresh_profile()
    desktop = Desktop(binary, True)
    desktop.start()
    started = time.monotonic()
    app = desktop.ondrel()
    while not icon_embedded(desktop):
        if app.poll() is not None or time.monotonic() - started > 60:
            raise RuntimeError("the icon never showed")
        time.sleep(0.01)
    return desktop, app, time.monotonic() - started, home


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--idle-seconds", type=int, default=600)
    arguments = parser.parse_args()

    times = []
    for index in range(arguments.starts):
        desktop, app, seconds, home = one_start(arguments.binary)
        times.append(seconds)
        if index + 1 < arguments.starts:
            app.terminate()
            app.wait()
            desktop.stop()
            shutil.rmtree(home, ignore_errors=True)
    print("cold start to icon: median %.0f ms, min %.0f ms, max %.0f ms (%d starts)" %
          (statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000, len(times)))
    sys.stdout.flush()

    time.sleep(5)
    cpu_before = cpu_seconds(app.pid)
    begun = time.monotonic()
    samples = []
    while time.monotonic() - begun < arguments.idle_seconds:
        samples.append(rss_kib(app.pid))
        time.sleep(10)
    elapsed = time.monotonic() - begun
    cpu = cpu_seconds(app.pid) - cpu_before
    print("idle over %.0f s: RSS first %d KiB, last %d KiB, max %d KiB; CPU %.2f s (%.3f %%)" %
          (elapsed, samples[0], samples[-1], max(samples), cpu, cpu / elapsed * 100))
    app.terminate()
    app.wait()
    desktop.stop()
    shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
