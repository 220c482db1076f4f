#pragma once

#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Files a member or another program may leave where the store expects plain ones.
enum class Strange
{
    pipe,
    device,
    huge,
};

namespace StrangeFiles {

// Replaces whatever is at `file` with a pipe, a link to /dev/zero or a sparse 1 GiB file.
inline bool plant(const QString &file, Strange kind)
{
    QFile::remove(file);
    const QByteArray native = QFile::encodeName(file);
    switch (kind) {
    case Strange::pipe:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Strange::device:
        return QFile::link(QStringLiteral("/dev/zero"), file);
    case Strange::huge:
        return TestFiles::write(file, QByteArray()) &&
               ::truncate(native.constData(), qint64(1) << 30) == 0;
    }
    return false;
}

inline long peakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace StrangeFiles
