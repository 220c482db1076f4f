#include "Platform/EventStoreJournal.h"

#include "Platform/VdirFiles.h"
#include "Services/System/FileTaggedLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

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
    if (!plan) {
        logWarning(
            QStringLiteral("The calendar folder's journal could not be read; it was set aside."));
        QFile::rename(path(root), path(root) + QStringLiteral(".unreadable"));
        clearLeftovers(root);
        return;
    }
    carryOut(root, *plan);
    clearLeftovers(root);
}
