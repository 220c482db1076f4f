"""The updater's start check of a new build, run on the real program: a build whose Qt plugins
cannot load fails it, so the updater never switches to it."""

import os
import shutil
import subprocess
import sys
import tempfile


def self_check(program, env):
    return subprocess.run([program, "--self-check"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)


def main():
    scenario, program = sys.argv[1], sys.argv[2]
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH")}
    env["HOME"] = "/nonexistent"
    with tempfile.TemporaryDirectory() as build:
        bin_folder = os.path.join(build, "bin")
        os.makedirs(bin_folder)
        copy = os.path.join(bin_folder, "ondrel")
        shutil.copy2(program, copy)
        if scenario == "broken-plugins":
            with open(os.path.join(bin_folder, "qt.conf"), "w", encoding="utf-8") as conf:
                conf.write("[Paths]\nPlugins = " + os.path.join(build, "missing") + "\n")
        result = self_check(copy, env)
    passed = result.returncode == 0
    expected = scenario == "loads"
    if passed != expected:
        print(f"{scenario}: self-check exited {result.returncode}", file=sys.stderr)
        print(result.stderr.decode(errors="replace")[-2000:], file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
