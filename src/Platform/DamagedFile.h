#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A settings file that could not be read is kept beside it, under a name of its own, before
// anything writes defaults over it: the member or a developer may still recover it.
class DamagedFile
{
public:
    DamagedFile() = delete;

    // Renames the file to "<path>.damaged-<yyyyMMdd-HHmmss>" (local time of `now`) and logs one
    // warning naming the copy and the problem. The new path, or nothing when it could not move.
    static std::optional<QString> keep(const QString &path, const QString &problem,
                                       const QDateTime &now = QDateTime::currentDateTime());
};
