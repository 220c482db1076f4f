#include "Platform/EventStore/EventStoreJournal.h"

#include "Platform/EventStore/VdirFiles.h"
#include "Platform/FileTaggedLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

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

const QStringList metadataFiles = {QStringLiteral("displayname"), QStringLiteral("color"),
                                   QStringLiteral("ondrel.json")};

// The names the store gives: calendar folders and item files are named by a fresh UUID.
bool isGeneratedFolder(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(name).hasMatch();
}

bool isGeneratedItem(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.ics$"));
    return pattern.match(name).hasMatch();
}

// "<account>/<calendar>" of one of the program's own calendars.
bool isOwnCalendar(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() == 2 && !parts.first().startsWith(QLatin1Char('.')) &&
           isGeneratedFolder(parts.last());
}

bool isOwnItem(const QString &relative)
{
    return isOwnCalendar(relative.section(QLatin1Char('/'), 0, -2)) &&
           isGeneratedItem(relative.section(QLatin1Char('/'), -1));
}

// A temporary file of a commit taking the place of an item or a metadata file of the same folder.
bool isOwnRename(const QString &from, const QString &to)
{
    const QString folder = to.section(QLatin1Char('/'), 0, -2);
    const QString name = to.section(QLatin1Char('/'), -1);
    return (isOwnItem(to) || (isOwnCalendar(folder) && metadataFiles.contains(name))) &&
           from == VdirFiles::temporarySibling(folder, name);
}

// What a kill can leave of the store's own commits touches nothing else.
bool namesOnlyOwnFiles(const EventStoreJournal::Plan &plan)
{
    return std::all_of(
               plan.renames.begin(), plan.renames.end(),
               [](const auto &rename) { return isOwnRename(rename.first, rename.second); }) &&
           std::all_of(plan.deletions.begin(), plan.deletions.end(), isOwnItem) &&
           std::all_of(plan.removedFolders.begin(), plan.removedFolders.end(), isOwnCalendar);
}

// Kept beside the journal for a developer, out of the next open's way.
void setAside(const QString &root, const QString &problem)
{
    const QString journal = EventStoreJournal::path(root);
    const QString kept = journal + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(kept);
    QFile::rename(journal, kept);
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

void clearLeftovers(const QString &root)
{
    for (const QString &account : VdirFiles::subfolders(root)) {
        const QString accountPath = root + QLatin1Char('/') + account;
        for (const QString &calendar : VdirFiles::subfolders(accountPath)) {
            const QString folder = accountPath + QLatin1Char('/') + calendar;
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
    const QString temporary = path(root) + QStringLiteral(".new");
    if (!VdirFiles::writeSynced(temporary, QJsonDocument(object).toJson(QJsonDocument::Compact)))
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
    const std::optional<QByteArray> bytes = VdirFiles::read(path(root));
    if (!bytes) {
        clearLeftovers(root);
        return;
    }
    const std::optional<Plan> plan = planFrom(*bytes);
    if (!plan || !namesOnlyOwnFiles(*plan)) {
        setAside(root, plan ? QStringLiteral("names files that are not the program's own items")
                            : QStringLiteral("could not be read"));
        clearLeftovers(root);
        return;
    }
    carryOut(root, *plan);
    clearLeftovers(root);
}
