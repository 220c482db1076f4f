#include "Stores/ConfigFile.h"

#include "Platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Settings that leave no key while unset, and the DUPR player fields while not remembered.
const QStringList removedBeforeMerge = {
    QStringLiteral("homeClubId"),        QStringLiteral("availableClubIds"),
    QStringLiteral("calendarAccountId"), QStringLiteral("duprRatingsLookedUpAt"),
    QStringLiteral("duprPlayerInput"),   QStringLiteral("duprPlayerName"),
    QStringLiteral("duprPlayerId"),
};

// Keys of earlier versions that are read once and then migrate.
const QStringList removedAfterMerge = {
    QStringLiteral("autoDeleteRemindersAfterBooking"),
    QStringLiteral("duprManualMode"),
};

} // namespace

QString ConfigFile::defaultPath()
{
    const QString folder = AppPaths::configDirectory();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/config.json");
}

std::optional<QJsonObject> ConfigFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonObject ConfigFile::merged(const QJsonObject &base, const QJsonObject &settings)
{
    QJsonObject result = base;
    for (const QString &key : removedBeforeMerge)
        result.remove(key);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        result.insert(it.key(), it.value());
    for (const QString &key : removedAfterMerge)
        result.remove(key);
    return result;
}

std::optional<QString> ConfigFile::write(const QString &path, const QJsonObject &object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        return message;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
