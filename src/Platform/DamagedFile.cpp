/*
 * Renames a file that could not be read, so that its content is kept while the program goes on
 * with defaults. Both outcomes are logged, and the caller gets the new path or nothing.
 */
#include "Platform/DamagedFile.h"

#include "Platform/FileTaggedLog.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> DamagedFile::keep(const QString &path, const QString &problem,
                                         const QDateTime &now)
{
    const QString stem =
        path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // For a.json the first name tried is a.json.damaged-20261217-141005, then the same with -2,
    // then -3.
    QString target = stem;
    // Two damaged readings within one second keep both copies.
    for (int extra = 2; QFile::exists(target); ++extra)
        target = stem + QLatin1Char('-') + QString::number(extra);
    const QString name = QFileInfo(path).fileName();
    // QFile::rename does not overwrite, so an earlier copy survives.
    if (!QFile::rename(path, target)) {
        logWarning(name + QStringLiteral(" could not be read (") + problem +
                   QStringLiteral(") nor set aside; defaults apply"));
        return std::nullopt;
    }
    logWarning(name + QStringLiteral(" could not be read (") + problem +
               QStringLiteral("); kept as ") + QFileInfo(target).fileName() +
               QStringLiteral(", defaults apply"));
    return target;
}
