#include "Platform/EventStore/EventStoreJournal.h"

#include "Platform/EventStore/VdirFiles.h"
#include "Platform/FileTaggedLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace {

constexpr auto renamesKey = QLatin1String("renames");
constexpr auto deletionsKey = QLatin1String("deletions");
constexpr auto removedFoldersKey = QLatin1String("removedFolders");
constexpr auto fromKey = QLatin1String("from");
constexpr auto toKey = QLatin1String("to");

// Only names that stay below the root: a damaged journal must not reach anything else.
bool staysInside(const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral(".")) &&
           !parts.contains(QString());
}

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

std::optional<QStringList> stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || !staysInside(item.toString()))
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

std::optional<EventStoreJournal::Plan> planFrom(const QByteArray &bytes)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EventStoreJournal::Plan plan;
    for (const QJsonValue &item : object.value(renamesKey).toArray()) {
        const QString from = item.toObject().value(fromKey).toString();
        const QString to = item.toObject().value(toKey).toString();
        if (!staysInside(from) || !staysInside(to))
            return std::nullopt;
        plan.renames.append({from, to});
    }
    const std::optional<QStringList> deletions = stringsOf(object.value(deletionsKey));
    const std::optional<QStringList> folders = stringsOf(object.value(removedFoldersKey));
    if (!deletions || !folders)
        return std::nullopt;
    plan.deletions = *deletions;
    plan.removedFolders = *folders;
    return plan;
}

const QString recordFile = QStringLiteral("ondrel.json");
const QStringList metadataFiles = {QStringLiteral("displayname"), QStringLiteral("color"),
                                   recordFile};
// Far above what a commit of thousands of items writes; a larger journal is never written, so
// one is never read.
constexpr qint64 largestJournal = 64 * 1024 * 1024;

// What is at the path itself, a link not followed; none when nothing is there.
std::optional<mode_t> kindAt(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mode & S_IFMT;
}

bool isRealFolder(const QString &path)
{
    const std::optional<mode_t> kind = kindAt(path);
    return kind && *kind == S_IFDIR;
}

bool isFileOrNothing(const QString &path)
{
    const std::optional<mode_t> kind = kindAt(path);
    return !kind || *kind == S_IFREG;
}

// The store names the items it makes by a fresh UUID; others' items in its calendars are left be.
bool isGeneratedItem(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.ics$"));
    return pattern.match(name).hasMatch();
}

// The record the store writes into each calendar folder it makes.
bool isRecord(const QString &path)
{
    const std::optional<QByteArray> bytes =
        VdirFiles::readAtMost(path, VdirFiles::largestMetadataFile, VdirFiles::Links::refuse);
    return bytes && !QJsonDocument::fromJson(*bytes)
                         .object()
                         .value(QLatin1String("id"))
                         .toString()
                         .isEmpty();
}

// What a journal may touch: the store's own calendar folders, by the record in each, reached from
// the root through real folders only, since a link on the way could lead anywhere.
class OwnCalendars
{
public:
    OwnCalendars(const QString &root, const EventStoreJournal::Plan &plan)
        : m_root(root)
        , m_plan(plan)
    {}

    // "<account>/<calendar>"; one that is not there has nothing to touch.
    bool holds(const QString &folder)
    {
        const auto known = m_known.constFind(folder);
        if (known != m_known.constEnd())
            return *known;
        const bool own = decide(folder);
        m_known.insert(folder, own);
        return own;
    }

    bool holdsItem(const QString &relative)
    {
        return holds(relative.section(QLatin1Char('/'), 0, -2)) &&
               isGeneratedItem(relative.section(QLatin1Char('/'), -1)) &&
               isFileOrNothing(absolute(relative));
    }

    // A temporary file of a commit taking the place of an item or a metadata file of its folder.
    bool holdsRename(const QString &from, const QString &to)
    {
        const QString folder = to.section(QLatin1Char('/'), 0, -2);
        const QString name = to.section(QLatin1Char('/'), -1);
        return (isGeneratedItem(name) || metadataFiles.contains(name)) && holds(folder) &&
               from == VdirFiles::temporarySibling(folder, name) &&
               isFileOrNothing(absolute(from)) && isFileOrNothing(absolute(to));
    }

private:
    QString absolute(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    bool decide(const QString &folder) const
    {
        const QStringList parts = folder.split(QLatin1Char('/'));
        if (parts.size() != 2 || parts.first().startsWith(QLatin1Char('.')))
            return false;
        for (const QString &step : {parts.first(), folder}) {
            if (!kindAt(absolute(step)))
                return true;
            if (!isRealFolder(absolute(step)))
                return false;
        }
        const QString record = folder + QLatin1Char('/') + recordFile;
        const QString temporaryRecord = VdirFiles::temporarySibling(folder, recordFile);
        // A calendar being made gets its record in the same commit; one being removed may have
        // lost it already, and then holds nothing at all.
        return isRecord(absolute(record)) ||
               (m_plan.renames.contains({temporaryRecord, record}) &&
                isRecord(absolute(temporaryRecord))) ||
               (m_plan.removedFolders.contains(folder) &&
                QDir(absolute(folder))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                             QDir::NoDotAndDotDot));
    }

    QString m_root;
    const EventStoreJournal::Plan &m_plan;
    QHash<QString, bool> m_known;
};

// What a kill can leave of the store's own commits touches nothing else.
bool namesOnlyOwnFiles(const QString &root, const EventStoreJournal::Plan &plan)
{
    OwnCalendars own(root, plan);
    return std::all_of(
               plan.renames.begin(), plan.renames.end(),
               [&](const auto &rename) { return own.holdsRename(rename.first, rename.second); }) &&
           std::all_of(plan.deletions.begin(), plan.deletions.end(),
                       [&](const QString &item) { return own.holdsItem(item); }) &&
           std::all_of(plan.removedFolders.begin(), plan.removedFolders.end(),
                       [&](const QString &folder) { return own.holds(folder); });
}

// Kept beside the journal for a developer, out of the next open's way.
void setAside(const QString &root, const QString &problem)
{
    const QString journal = EventStoreJournal::path(root);
    const QString kept = journal + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(kept);
    std::rename(QFile::encodeName(journal).constData(), QFile::encodeName(kept).constData());
    logWarning(QStringLiteral("The calendar folder's journal %1; it was set aside as %2 and "
                              "nothing it names was touched.")
                   .arg(problem, QFileInfo(kept).fileName()));
}

void removeFolder(const QString &folder)
{
    if (!VdirFiles::itemFiles(folder).empty())
        return;
    for (const QString &name : metadataFiles)
        QFile::remove(folder + QLatin1Char('/') + name);
    QDir().rmdir(folder);
}

// Only in folders reached without a link: what is left in one never gets in the way.
void clearLeftovers(const QString &root)
{
    for (const QString &account : VdirFiles::subfolders(root)) {
        const QString accountPath = root + QLatin1Char('/') + account;
        if (!isRealFolder(accountPath))
            continue;
        for (const QString &calendar : VdirFiles::subfolders(accountPath)) {
            const QString folder = accountPath + QLatin1Char('/') + calendar;
            if (!isRealFolder(folder))
                continue;
            for (const QString &name : VdirFiles::temporaryFiles(folder))
                QFile::remove(folder + QLatin1Char('/') + name);
        }
    }
}

} // namespace

QString EventStoreJournal::path(const QString &root)
{
    return root + QStringLiteral("/.ondrel-journal.json");
}

bool EventStoreJournal::write(const QString &root, const Plan &plan)
{
    QJsonArray renames;
    for (const auto &[from, to] : plan.renames)
        renames.append(QJsonObject{{fromKey, from}, {toKey, to}});
    const QJsonObject object{{renamesKey, renames},
                             {deletionsKey, toArray(plan.deletions)},
                             {removedFoldersKey, toArray(plan.removedFolders)}};
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QString temporary = path(root) + QStringLiteral(".new");
    if (bytes.size() > largestJournal || !VdirFiles::writeSynced(temporary, bytes))
        return false;
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path(root)).constData()) != 0)
        return false;
    return VdirFiles::syncFolder(root);
}

void EventStoreJournal::carryOut(const QString &root, const Plan &plan, bool journalWritten)
{
    QSet<QString> touched;
    const auto absolute = [&](const QString &relative) {
        const QString full = root + QLatin1Char('/') + relative;
        touched.insert(QFileInfo(full).absolutePath());
        return full;
    };
    for (const auto &[from, to] : plan.renames) {
        const QString source = absolute(from);
        if (QFileInfo::exists(source))
            std::rename(QFile::encodeName(source).constData(),
                        QFile::encodeName(absolute(to)).constData());
    }
    for (const QString &relative : plan.deletions)
        QFile::remove(absolute(relative));
    for (const QString &folder : plan.removedFolders)
        removeFolder(absolute(folder));
    for (const QString &folder : std::as_const(touched))
        VdirFiles::syncFolder(folder);
    if (!journalWritten)
        return;
    QFile::remove(path(root));
    VdirFiles::syncFolder(root);
}

void EventStoreJournal::recover(const QString &root)
{
    if (!kindAt(path(root))) {
        clearLeftovers(root);
        return;
    }
    const std::optional<QByteArray> bytes =
        VdirFiles::readAtMost(path(root), largestJournal, VdirFiles::Links::refuse);
    const std::optional<Plan> plan = bytes ? planFrom(*bytes) : std::nullopt;
    if (!plan || !namesOnlyOwnFiles(root, *plan)) {
        setAside(root, plan ? QStringLiteral("names files that are not the program's own items")
                            : QStringLiteral("could not be read"));
        clearLeftovers(root);
        return;
    }
    carryOut(root, *plan);
    clearLeftovers(root);
}
