#!/usr/bin/python3
"""scripts/check-layers reports every include form that runs up the floors, a Services sub-folder
that includes a higher-ranked one, process-wide accessors and hidden static state, each on its own,
and passes a tree that keeps to the floors."""
import pathlib
import subprocess
import sys
import tempfile

# Each case: the file it plants, its text, and what the report must name.
FLAGGED = {
    "angle_include": ("Platform/Clock.cpp", "#include <Views/PanelView.h>\n", "Clock.cpp:1:"),
    "relative_include": ("Platform/Clock.cpp", '#include "../Views/PanelView.h"\n', "Clock.cpp:1:"),
    "root_include": ("Platform/Clock.cpp", '#include "Views/PanelView.h"\n', "Clock.cpp:1:"),
    "services_rank": ("Services/Network/Fetch.cpp", '#include "Services/Sync/SyncService.h"\n',
                      "Fetch.cpp:1:"),
    "instance_call": ("Platform/Clock.cpp", "void f() { Settings::instance().save(); }\n",
                      "Clock.cpp:1:"),
    "shared_call": ("Stores/Cache.cpp", "void f() { Registry::shared().clear(); }\n",
                    "Cache.cpp:1:"),
    "function_local_static": ("Views/Row.cpp", "void f()\n{\n    static QPointer<Row> row;\n}\n",
                              "Row.cpp:3:"),
    "namespace_static": ("Views/Row.cpp", "static int opened = 0;\n", "Row.cpp:1:"),
    "anonymous_namespace_variable": ("Views/Row.cpp", "namespace {\nQList<int> rows;\n}\n",
                                     "Row.cpp:2:"),
    "const_pointer_to_mutable": ("Views/Row.cpp",
                                 "void f()\n{\n    static Filter *const shared = make();\n}\n",
                                 "Row.cpp:3:"),
    "unbounded_thread_local": ("Models/Names.cpp",
                               "QString f()\n{\n    thread_local QHash<int, QString> names;\n}\n",
                               "Names.cpp:3:"),
    "pairs_including_each_other": ("Stores/A.cpp", '#include "Stores/B.h"\n', "include each other"),
}

CLEAN = {
    "Platform/Clock.h": "#pragma once\n#include <QDateTime>\nclass Clock\n{\n"
                        "    static QString name(const QString &id);\n"
                        "    static std::function<void()> hook(std::function<void()> inner);\n};\n",
    "Platform/Clock.cpp": '#include "Platform/Clock.h"\n#include "Clock.h"\n#include <memory>\n'
                          "namespace {\nconstexpr int limit = 4;\nconst QString text = {};\n"
                          "int twice(int value)\n{\n    return value * 2;\n}\n}\n"
                          "static bool isAbsent(const QJsonValue &value) { return true; }\n"
                          "void f()\n{\n    static const QRegularExpression pattern(text);\n"
                          "    static std::mutex guard;\n"
                          "    // Bound: one entry per club the member follows.\n"
                          "    thread_local QHash<QString, int> seen;\n"
                          "    QCoreApplication::instance()->quit();\n"
                          "    DebugLogService::shared().log(text);\n}\n",
    "Services/Sync/SyncService.cpp": '#include "Services/Network/Fetch.h"\n'
                                     '#include "Platform/Clock.h"\n',
    "Views/PanelView.cpp": '#include "ViewModels/PanelViewModel.h"\n',
}


def plant(root, files):
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def run(checker, folder):
    return subprocess.run([sys.executable, checker, str(folder)], capture_output=True, text=True)


def main():
    checker = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for name, (relative, text, expected) in FLAGGED.items():
            folder = root / name
            files = {relative: text}
            if name == "pairs_including_each_other":
                files["Stores/B.cpp"] = '#include "Stores/A.h"\n'
            plant(folder, files)
            result = run(checker, folder)
            if result.returncode != 1 or expected not in result.stdout:
                failures.append("not reported: %s (%r)" % (name, result.stdout))
        clean = root / "clean"
        plant(clean, CLEAN)
        result = run(checker, clean)
        if result.returncode != 0:
            failures.append("clean tree reported: " + result.stdout)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
