/*
 * Reads, merges and replaces the JSON settings file. A caller that saves passes the object it read
 * as the base to merged() and the result to write(), since write() itself puts down just what it
 * is given. A file that exists but yields no object goes to DamagedFile with a description of the
 * problem before read() returns nothing.
 */
#include "Stores/ConfigFile.h"

#include "Platform/AppPaths.h"
#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/PrivateFolder.h"

#include <QFile>
#include <QJsonDocument>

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
    PrivateFolder::make(folder);
    return folder + QStringLiteral("/config.json");
}

std::optional<QJsonObject> ConfigFile::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QString problem;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
        // A file holding `[1]` parses without error yet is no object, so the parser has no message
        // for it and one is supplied here.
        problem = error.error != QJsonParseError::NoError ? error.errorString()
                                                          : QStringLiteral("not a JSON object");
    } else {
        problem = file.errorString();
    }
    file.close();
    DamagedFile::keep(path, problem);
    return std::nullopt;
}

QJsonObject ConfigFile::merged(const QJsonObject &base, const QJsonObject &settings)
{
    QJsonObject result = base;
    // The loop below only adds or overwrites, so a setting that is now unset would otherwise live
    // on from the base. With base {homeClubId, other} and empty settings, the result is {other}.
    for (const QString &key : removedBeforeMerge)
        result.remove(key);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        result.insert(it.key(), it.value());
    // Done last, so these keys go even when the settings themselves contain them.
    for (const QString &key : removedAfterMerge)
        result.remove(key);
    return result;
}

std::optional<QString> ConfigFile::write(const QString &path, const QJsonObject &object)
{
    return AtomicFile::replace(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}
