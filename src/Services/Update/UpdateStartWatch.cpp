/*
 * Waits for a new build's confirmation file and otherwise switches back to the old build and
 * starts it; run() derives the root and old build from the program's own path and hands them to
 * watch().
 */
#include "Services/Update/UpdateStartWatch.h"

#include "Services/Update/UpdateError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds pollInterval{100};

std::optional<qint64> buildNumber(const QString &text)
{
    bool isNumber = false;
    const qint64 build = text.toLongLong(&isNumber);
    if (!isNumber || build <= 0 || QString::number(build) != text)
        return std::nullopt;
    return build;
}

bool consumeConfirmation(const UpdateInstaller &installer, qint64 to)
{
    // Removing succeeds only if the file was there, so one call both tests for the confirmation
    // and uses it up.
    return QFile::remove(installer.startConfirmation(to));
}

} // namespace

bool UpdateStartWatch::watch(const UpdateInstaller &installer, qint64 from, qint64 to,
                             std::chrono::milliseconds limit, const Start &start)
{
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        if (consumeConfirmation(installer, to))
            return true;
        // With 40 ms left it sleeps 40 rather than 100, so the limit is not overrun by a whole
        // interval.
        QThread::msleep(static_cast<unsigned long>(
            std::min<qint64>(pollInterval.count(), deadline.remainingTime())));
    }
    // One last look catches a confirmation written during the final sleep.
    if (consumeConfirmation(installer, to))
        return true;
    // If `current` names another build by now, that choice is left alone.
    if (installer.currentBuild() == to) {
        try {
            installer.activate(from);
        } catch (const UpdateError &) {
            return false;
        }
    }
    start(installer.programPath(from));
    return false;
}

int UpdateStartWatch::run(const QString &ownProgram, const QString &toArgument)
{
    // <root>/<from>/bin/ondrel
    QDir folder = QFileInfo(QFileInfo(ownProgram).canonicalFilePath()).dir();
    // From <root>/11/bin this climbs to <root>/11, whose name is the old build; the second cdUp()
    // below reaches the root.
    if (!folder.cdUp())
        return 1;
    const std::optional<qint64> from = buildNumber(folder.dirName());
    const std::optional<qint64> to = buildNumber(toArgument);
    if (!from || !to || !folder.cdUp())
        return 1;
    // The key can be empty because activate() checks no signature.
    const UpdateInstaller installer(folder.path(), {});
    const bool confirmed = watch(installer, *from, *to, bound, [](const QString &program) {
        QProcess::startDetached(program, {});
    });
    return confirmed ? 0 : 2;
}
