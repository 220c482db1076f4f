#!/usr/bin/python3
"""scripts/check-coawait flags every kind of temporary inside a co_await expression and passes
the forms that name their locals first."""
import pathlib
import subprocess
import sys
import tempfile

FLAGGED = {
    "call_result": "co_await sync(given, reminderOptions());",
    "braced": "co_await store.save(Item{id, title});",
    "braced_multiline": "const auto done = co_await http.data(\n    request, {.runId = id});",
    "constructor": "co_await sleeper.sleep(std::chrono::milliseconds(0), CancellationToken());",
    "string_literal": 'co_await log.write(QStringLiteral("done"), level);',
    "plain_literal": 'co_await log.write("done");',
    "lambda": "co_await done.attempt(items, [&] { return ended(); });",
    "getter": "co_await login(config->email(), config->password(), context);",
    "class_cast": "co_await send(static_cast<QString>(name));",
    "result_passed_on": "results.append(co_await book(session, auth));",
}

CLEAN = """
QCoro::Task<> Example::run(QString name, RunContext context)
{
    const QString email = config->email();
    const auto pause = std::chrono::milliseconds(60'000);
    co_await sleeper.sleep(pause, context.cancellation);
    co_await login(std::move(email), name, context);
    const QList<Session> sessions = co_await stores->folder.calendar().fetch(id, context);
    co_await send(static_cast<int>(count), *session, &Dialog::finished, list[0]);
    if (co_await isReady(name))
        co_return;
    // co_await f(QStringLiteral("in a comment"));
    const QString text = QStringLiteral("co_await g(h())");
    co_return co_await m_base.data(request, context);
}
"""


def run(checker, folder):
    return subprocess.run([sys.executable, checker, str(folder)], capture_output=True, text=True)


def main():
    checker = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for name, line in FLAGGED.items():
            folder = root / name
            folder.mkdir()
            (folder / "Example.cpp").write_text("QCoro::Task<> f()\n{\n    %s\n}\n" % line)
            result = run(checker, folder)
            if result.returncode != 1 or "Example.cpp:3:" not in result.stderr:
                failures.append("not flagged: %s (%r)" % (name, result.stderr))
        clean = root / "clean"
        clean.mkdir()
        (clean / "Example.cpp").write_text(CLEAN)
        result = run(checker, clean)
        if result.returncode != 0:
            failures.append("clean code flagged: " + result.stderr)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
