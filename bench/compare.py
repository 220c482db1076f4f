#!/usr/bin/env python3
"""Runs benchmark programs side by side and prints their figures as ratios to an anchor.

Each side is one command (a benchmark program and its arguments). The sides run in turn, the
order turned round on every repeat, all pinned to the same cores, so that a slow patch of the
machine falls on every side alike. A figure is any number in a benchmark's JSON entry (its
counters, real_time, cpu_time). Two kinds of anchor:

  --ratio FIGURE:ANCHOR   the anchor is another figure of the same entry, measured in the same
                          run (e.g. the booking's lateness over a plain thread's); either side
                          may name another entry of the run as ENTRY@FIGURE, ENTRY being the
                          entry's name or its start (e.g. a cold first grouping over a warm
                          one);
  several --side          the first side is the anchor of the others, repeat by repeat.

Under --load N, N busy loops run on the same cores for the whole measurement; under
--disk-load, a writer that syncs every block to disk runs there too. --service-cores names other
cores for what stands in for a remote service (ONDREL_BENCH_SERVICE_CORES in the sides'
environment), so that the load slows only the program measured.

Example:
  bench/compare.py --cores 4-5 --repeats 5 --load 2 \\
      --side 'main=build/bench/bench/UndoBenchmark --benchmark_filter=BM_Undo' \\
      --figure real_time --ratio undoMs:anchorMs
"""

import argparse
import json
import os
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--side", action="append", required=True, metavar="LABEL=COMMAND",
                        help="a side: its label and the command that runs it")
    parser.add_argument("--cores", default="4-5", help="the cores every side and load run on")
    parser.add_argument("--repeats", type=int, default=5, help="runs of each side (at least 5)")
    parser.add_argument("--service-cores",
                        help="the cores a side's stand-in for a remote service runs on")
    parser.add_argument("--load", type=int, default=0, help="busy loops on the same cores")
    parser.add_argument("--disk-load", action="store_true",
                        help="a writer syncing every block to disk on the same cores")
    parser.add_argument("--figure", action="append", default=[],
                        help="a figure to show for every entry")
    parser.add_argument("--ratio", action="append", default=[], metavar="FIGURE:ANCHOR",
                        help="a figure over another of the same entry and run")
    parser.add_argument("--retry-crashed", type=int, default=0, metavar="N",
                        help="run a side again, up to N times in all, when it ends by a signal; "
                             "the crashes are counted and shown")
    parser.add_argument("--timeout", type=float, default=600, help="seconds one run may take")
    parser.add_argument("--json", help="also write every sample to this file")
    arguments = parser.parse_args()
    if arguments.repeats < 5:
        parser.error("--repeats takes 5 or more: fewer cannot show a spread")
    sides = []
    for side in arguments.side:
        label, separator, command = side.partition("=")
        if not separator or not command.strip():
            parser.error("--side takes LABEL=COMMAND")
        sides.append((label, shlex.split(command)))
    arguments.sides = sides
    ratios = []
    for ratio in arguments.ratio:
        figure, separator, anchor = ratio.partition(":")
        if not separator:
            parser.error("--ratio takes FIGURE:ANCHOR")
        ratios.append((figure, anchor))
    arguments.ratios = ratios
    return arguments


class Load:
    """The busy loops and the disk writer, started on the cores and ended by their own ids."""

    def __init__(self, cores, loops, disk):
        self.processes = []
        self.folder = None
        for _ in range(loops):
            self.start(["taskset", "-c", cores, "yes"])
        if disk:
            self.folder = tempfile.TemporaryDirectory(prefix="compare-disk-")
            target = os.path.join(self.folder.name, "load")
            writer = ("while :; do dd if=/dev/zero of=%s bs=1M count=64 conv=fsync "
                      "status=none; done" % shlex.quote(target))
            self.start(["taskset", "-c", cores, "sh", "-c", writer])

    def start(self, command):
        # A group of its own, so that the writer's dd goes with its shell.
        self.processes.append(subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL,
                                               start_new_session=True))

    def stop(self):
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait()
        self.processes = []
        if self.folder:
            self.folder.cleanup()
            self.folder = None


class Crashed(RuntimeError):
    """A run that a signal ended."""


def run_side(command, cores, timeout, service_cores):
    """The JSON entries of one run, each a dict of its name and numbers."""
    environment = dict(os.environ)
    if service_cores:
        environment["ONDREL_BENCH_SERVICE_CORES"] = service_cores
    with tempfile.NamedTemporaryFile(prefix="compare-", suffix=".json") as output:
        full = ["taskset", "-c", cores] + command + [
            "--benchmark_format=console", "--benchmark_out_format=json",
            "--benchmark_out=" + output.name]
        finished = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  timeout=timeout, check=False, env=environment)
        if finished.returncode < 0:
            raise Crashed("%s ended by signal %d" % (command[0], -finished.returncode))
        if finished.returncode != 0:
            sys.stderr.write(finished.stderr.decode(errors="replace"))
            raise RuntimeError("%s ended with %d" % (command[0], finished.returncode))
        report = json.load(open(output.name, encoding="utf-8"))
    entries = []
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration":
            continue
        if entry.get("error_occurred"):
            raise RuntimeError("%s: %s" % (entry["name"], entry.get("error_message", "")))
        numbers = {key: value for key, value in entry.items()
                   if isinstance(value, (int, float)) and not isinstance(value, bool)}
        entries.append((entry["name"], numbers))
    return entries


def entry_named(entries, name):
    """The numbers of the entry of that name, or else of the first whose name starts with it."""
    for entry_name, numbers in entries:
        if entry_name == name:
            return numbers
    for entry_name, numbers in entries:
        if entry_name.startswith(name):
            return numbers
    return {}


def figures_of(entries, figures, ratios):
    """The (entry, figure) keys and values that one run gives."""
    found = []
    for name, numbers in entries:
        found += [((name, figure), numbers[figure]) for figure in figures if figure in numbers]
        for figure, anchor in ratios:
            if "@" in figure or "@" in anchor:
                continue
            if figure in numbers and numbers.get(anchor):
                found.append(((name, figure + "/" + anchor), numbers[figure] / numbers[anchor]))
    for figure, anchor in ratios:
        if "@" not in figure and "@" not in anchor:
            continue
        top_name, _, top_figure = figure.rpartition("@")
        bottom_name, _, bottom_figure = anchor.rpartition("@")
        top = entry_named(entries, top_name).get(top_figure)
        bottom = entry_named(entries, bottom_name).get(bottom_figure)
        if top is not None and bottom:
            found.append(((top_name, top_figure + "/" + anchor), top / bottom))
    return found


def spread(values):
    if not values:
        return "-"
    return "%.4g / %.4g / %.4g" % (min(values), statistics.median(values), max(values))


def main():
    arguments = parse_arguments()
    labels = [label for label, _ in arguments.sides]
    # samples[label][(entry, figure)] -> one value per run, in run order
    samples = {label: {} for label in labels}
    crashes = {label: 0 for label in labels}
    load = Load(arguments.cores, arguments.load, arguments.disk_load)
    try:
        for repeat in range(arguments.repeats):
            order = arguments.sides if repeat % 2 == 0 else list(reversed(arguments.sides))
            for label, command in order:
                entries = None
                while entries is None:
                    try:
                        entries = run_side(command, arguments.cores, arguments.timeout,
                                           arguments.service_cores)
                    except Crashed as crash:
                        crashes[label] += 1
                        sys.stderr.write("%s: %s\n" % (label, crash))
                        if crashes[label] > arguments.retry_crashed:
                            raise
                for key, value in figures_of(entries, arguments.figure, arguments.ratios):
                    samples[label].setdefault(key, []).append(value)
            sys.stderr.write("repeat %d of %d done\n" % (repeat + 1, arguments.repeats))
    finally:
        load.stop()

    condition = "quiet" if not (arguments.load or arguments.disk_load) else (
        "load %d busy loop(s)%s" % (arguments.load, " + disk writer" if arguments.disk_load
                                    else ""))
    if arguments.service_cores:
        condition += ", services on cores %s" % arguments.service_cores
    print("cores %s, %d repeats, %s; min / median / max" % (arguments.cores, arguments.repeats,
                                                           condition))
    for label in labels:
        if crashes[label]:
            print("%s: %d run(s) ended by a signal and were run again" % (label, crashes[label]))
    anchor_label = labels[0]
    for key in sorted({key for side in samples.values() for key in side}):
        name, figure = key
        for label in labels:
            values = samples[label].get(key, [])
            line = "%-64s %-44s %-6s %s" % (name, figure, label, spread(values))
            anchor_values = samples[anchor_label].get(key, [])
            if label != anchor_label and anchor_values and len(anchor_values) == len(values):
                paired = [value / anchor for value, anchor in zip(values, anchor_values)
                          if anchor]
                line += "   over %s: %s" % (anchor_label, spread(paired))
            print(line)
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as out:
            json.dump({label: {"%s|%s" % key: values for key, values in side.items()}
                       for label, side in samples.items()}, out, indent=1)


if __name__ == "__main__":
    main()
