/*
 * Keeps parsed calendar items in one binary index under the store's root, so that unchanged files
 * needn't be parsed again. save writes each entry along with the identity its file has on disk,
 * and load hands back only entries whose file still has that identity. An index that is missing,
 * of another version or damaged gives an empty result as a whole. Each writing operator has a
 * reading twin that must take the same fields in the same order and width; changing a pair calls
 * for a new version number.
 */
#include "Platform/EventStore/EventIndexFile.h"

#include "Platform/AtomicFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

#include <vector>

#include <sys/stat.h>

namespace {

// Bumped whenever what is written, or how an item file is parsed, changes: an older index is
// then parsed again instead of being misread.
constexpr quint32 magic = 0x4f494458; // "OIDX"
constexpr quint32 version = 2;
// Set by both load and save, so that the encoding of Qt's own types stays the same when the
// program runs with a newer Qt.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;

// What tells a file apart from another file or from itself rewritten: a write or a rename sets
// the change time to the moment it happened, whatever the modification time is set to after.
struct Identity
{
    VdirFiles::Stamp stamp;
    quint64 inode = 0;
    qint64 changedNanoseconds = 0;

    bool operator==(const Identity &) const = default;
};

std::optional<Identity> identityOf(const QString &path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file passes; a missing file or a folder
    // has no identity.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns become 2'000'000'005. The
    // widening to qint64 comes before the multiplication to keep it from overflowing a narrower
    // time type.
    return Identity{.stamp = {.size = status.st_size,
                              .modifiedNanoseconds = qint64(status.st_mtim.tv_sec) * 1'000'000'000 +
                                                     status.st_mtim.tv_nsec},
                    .inode = quint64(status.st_ino),
                    .changedNanoseconds =
                        qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

// Declared ahead of the optional templates, whose ordinary lookup sees only what stands above
// them; lookup by argument type doesn't reach into this unnamed namespace.
QDataStream &operator<<(QDataStream &stream, const StoreAlarm &alarm);
QDataStream &operator>>(QDataStream &stream, StoreAlarm &alarm);
QDataStream &operator<<(QDataStream &stream, const DateComponents &date);
QDataStream &operator>>(QDataStream &stream, DateComponents &date);

template<typename Value>
QDataStream &operator<<(QDataStream &stream, const std::optional<Value> &value)
{
    // The flag goes first and tells the reader whether a value follows; an absent one takes up
    // nothing more.
    stream << value.has_value();
    if (value)
        stream << *value;
    return stream;
}

template<typename Value>
QDataStream &operator>>(QDataStream &stream, std::optional<Value> &value)
{
    bool present = false;
    stream >> present;
    // Clears what the target held before, so that an absent value doesn't leave an old one behind.
    value.reset();
    if (present) {
        Value read{};
        stream >> read;
        value = std::move(read);
    }
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const StoreAlarm &alarm)
{
    return stream << alarm.relativeOffset << alarm.absoluteDate << alarm.hasStructuredLocation
                  << alarm.component;
}

QDataStream &operator>>(QDataStream &stream, StoreAlarm &alarm)
{
    return stream >> alarm.relativeOffset >> alarm.absoluteDate >> alarm.hasStructuredLocation >>
           alarm.component;
}

QDataStream &operator<<(QDataStream &stream, const QList<StoreAlarm> &alarms)
{
    stream << quint32(alarms.size());
    for (const StoreAlarm &alarm : alarms)
        stream << alarm;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QList<StoreAlarm> &alarms)
{
    quint32 count = 0;
    stream >> count;
    alarms.clear();
    // The count comes from the file and may be damaged. Checking the status ends the loop once the
    // bytes run out, even with a count in the billions, and no memory is reserved from the count.
    for (quint32 at = 0; at < count && stream.status() == QDataStream::Ok; ++at) {
        StoreAlarm alarm;
        stream >> alarm;
        alarms.append(std::move(alarm));
    }
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const DateComponents &date)
{
    return stream << date.year << date.month << date.day << date.hour << date.minute << date.second
                  << date.timeZone;
}

QDataStream &operator>>(QDataStream &stream, DateComponents &date)
{
    return stream >> date.year >> date.month >> date.day >> date.hour >> date.minute >>
           date.second >> date.timeZone;
}

QDataStream &operator<<(QDataStream &stream, const StoreEvent &event)
{
    // Availability is stored as a bool that is true for free; whatever else it was comes back as
    // busy.
    return stream << event.identifier << event.calendarId << event.title << event.location
                  << event.notes << event.url << event.startDate << event.endDate << event.allDay
                  << event.timeZone << (event.availability == StoreEvent::Availability::free)
                  << event.alarms << event.parsedWithErrors;
}

QDataStream &operator>>(QDataStream &stream, StoreEvent &event)
{
    bool free = false;
    stream >> event.identifier >> event.calendarId >> event.title >> event.location >>
        event.notes >> event.url >> event.startDate >> event.endDate >> event.allDay >>
        event.timeZone >> free >> event.alarms >> event.parsedWithErrors;
    event.availability = free ? StoreEvent::Availability::free : StoreEvent::Availability::busy;
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const StoreReminder &reminder)
{
    return stream << reminder.identifier << reminder.calendarId << reminder.title << reminder.notes
                  << reminder.dueDateComponents << reminder.alarms << reminder.completed
                  << reminder.completionDate << reminder.parsedWithErrors;
}

QDataStream &operator>>(QDataStream &stream, StoreReminder &reminder)
{
    return stream >> reminder.identifier >> reminder.calendarId >> reminder.title >>
           reminder.notes >> reminder.dueDateComponents >> reminder.alarms >> reminder.completed >>
           reminder.completionDate >> reminder.parsedWithErrors;
}

void write(QDataStream &stream, const EventIndexFile::Entry &entry, const Identity &identity)
{
    stream << identity.stamp.size << identity.stamp.modifiedNanoseconds << identity.inode
           << identity.changedNanoseconds << entry.bytes << entry.tooLarge;
    const auto *event = entry.value ? std::get_if<StoreEvent>(&*entry.value) : nullptr;
    // 0 stands for an entry without a value, 1 for an event and 2 for a reminder; readEntry
    // chooses the type to read by this byte.
    const quint8 kind = !entry.value ? 0 : event ? 1 : 2;
    stream << kind;
    if (event)
        stream << *event;
    else if (entry.value)
        stream << std::get<StoreReminder>(*entry.value);
}

EventIndexFile::Entry readEntry(QDataStream &stream, Identity &identity)
{
    EventIndexFile::Entry entry;
    quint8 kind = 0;
    stream >> identity.stamp.size >> identity.stamp.modifiedNanoseconds >> identity.inode >>
        identity.changedNanoseconds >> entry.bytes >> entry.tooLarge >> kind;
    // The stamp is stored once, as part of the identity, and copied back here because save
    // compares it with the file.
    entry.stamp = identity.stamp;
    if (kind == 1) {
        StoreEvent event;
        stream >> event;
        entry.value = std::move(event);
    } else if (kind == 2) {
        StoreReminder reminder;
        stream >> reminder;
        entry.value = std::move(reminder);
    } else if (kind != 0) {
        // The length of an unknown kind can't be known, so the next item can't be found either.
        // Marking the stream corrupt stops both loops in load and makes it discard everything.
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    return entry;
}

// A save cut short by a kill leaves its temporary sibling, "<index>.XXXXXX", which nothing
// else would ever take away.
void removeLeftovers(const QString &root)
{
    const QString indexName = EventIndexFile::path(root).section(QLatin1Char('/'), -1);
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(indexName) +
                                      QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir folder(root);
    // The wildcard only narrows the listing; the expression decides. With the suffix ".a1B2c3" a
    // file goes, with ".bak" it stays. Hidden is needed because the index name starts with a dot.
    const QStringList names =
        folder.entryList({indexName + QStringLiteral(".*")},
                         QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

namespace EventIndexFile {

QString path(const QString &root)
{
    return root + QStringLiteral("/.ondrel-index");
}

Folders load(const QString &root)
{
    // Done before the early returns below, so leftovers go even when there is no usable index.
    removeLeftovers(root);
    const std::optional<QByteArray> bytes =
        VdirFiles::readAtMost(path(root), largestIndexFile, VdirFiles::Links::refuse);
    if (!bytes)
        return {};
    QDataStream stream(*bytes);
    stream.setVersion(streamVersion);
    quint32 foundMagic = 0;
    quint32 foundVersion = 0;
    quint64 folderCount = 0;
    stream >> foundMagic >> foundVersion >> folderCount;
    // An empty file leaves both numbers at 0 and is turned away here too.
    if (foundMagic != magic || foundVersion != version)
        return {};
    Folders folders;
    for (quint64 folderAt = 0; folderAt < folderCount && stream.status() == QDataStream::Ok;
         ++folderAt) {
        QString folderPath;
        quint64 itemCount = 0;
        stream >> folderPath >> itemCount;
        // The folder is entered even when none of its items pass the check below, so the result
        // can hold empty folders.
        Folder &folder = folders[folderPath];
        const QString folderOnDisk = root + QLatin1Char('/') + folderPath + QLatin1Char('/');
        for (quint64 itemAt = 0; itemAt < itemCount && stream.status() == QDataStream::Ok;
             ++itemAt) {
            QString fileName;
            Identity kept;
            stream >> fileName;
            EventIndexFile::Entry entry = readEntry(stream, kept);
            // The entry is read before it is judged, since only reading it moves the stream on to
            // the next item. A file that has vanished has no identity and never equals the kept
            // one.
            if (identityOf(folderOnDisk + fileName) == kept)
                folder.insert_or_assign(fileName, std::move(entry));
        }
    }
    // All or nothing: a stream that ended early or has bytes left over was misread somewhere, so
    // the entries that looked good are dropped as well.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return {};
    return folders;
}

void save(const QString &root, const Folders &folders)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << magic << version << quint64(folders.size());
    for (const auto &[folderPath, folder] : folders) {
        const QString folderOnDisk = root + QLatin1Char('/') + folderPath + QLatin1Char('/');
        // Points into the caller's folders instead of copying the entries, which holds as long as
        // folders isn't changed during save.
        struct Kept
        {
            const QString *fileName;
            const Entry *entry;
            Identity identity;
        };
        // Collected first because the count precedes the items in the stream and is known only
        // after the disk check: of 5 entries with 2 changed files, 3 are written.
        std::vector<Kept> kept;
        kept.reserve(folder.size());
        for (const auto &[fileName, entry] : folder) {
            const std::optional<Identity> identity = identityOf(folderOnDisk + fileName);
            // If the file no longer matches the entry's stamp, the entry is left out. Otherwise
            // old content would be stored under the file's new identity, and load would accept it
            // as current.
            if (identity && identity->stamp == entry.stamp)
                kept.push_back({.fileName = &fileName, .entry = &entry, .identity = *identity});
        }
        stream << folderPath << quint64(kept.size());
        for (const Kept &each : kept) {
            stream << *each.fileName;
            write(stream, *each.entry, each.identity);
        }
    }
    AtomicFile::replaceBeforeSync(path(root), bytes);
}

} // namespace EventIndexFile
