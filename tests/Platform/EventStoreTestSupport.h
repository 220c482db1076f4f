#pragma once

#include "Platform/EventStore/EventStore.h"
#include "Stores/LogCapture.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QTimeZone>

#include <libical/ical.h>

// The item with an attachment of `size` bytes before the end of its event, folded as calendar
// programs write it: a file grown past what the store reads whole.
inline QByteArray withAttachment(const QByteArray &item, qsizetype size)
{
    const QByteArray line =
        "ATTACH;FMTTYPE=image/png;ENCODING=BASE64;VALUE=BINARY:" + QByteArray(size, 'A');
    QByteArray folded = line.first(74);
    for (qsizetype start = 74; start < line.size(); start += 74)
        folded += "\r\n " + line.mid(start, 74);
    const QByteArray end = "END:VEVENT\r\n";
    const QByteArray attached = folded + "\r\n" + end;
    return QByteArray(item).replace(end, attached);
}

// A calendar folder in a temporary home, with full access unless a test changes it.
class EventStoreFolder
{
public:
    TemporaryHome home;
    QString root = EventStore::defaultRootPath();
    InMemoryEventStoreAccess access;

    static QDateTime utc(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
    }

    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    // Every "*.ics" below the root, by path relative to it.
    QStringList itemFiles() const
    {
        QStringList files;
        QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(root).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file's text with folded lines joined, for looking for one property.
    static QString unfolded(const QString &path)
    {
        return QString::fromUtf8(read(path))
            .replace(QStringLiteral("\r\n "), QString())
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    static bool parses(const QByteArray &bytes)
    {
        icalcomponent *component = icalparser_parse_string(bytes.constData());
        const bool parsed =
            component != nullptr && icalcomponent_isa(component) == ICAL_VCALENDAR_COMPONENT;
        if (component)
            icalcomponent_free(component);
        return parsed;
    }
};
