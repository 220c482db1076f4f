/*
 * Builds a settings backup as one JSON object and puts such an object back into the stores. On the
 * way out, exports and snapshots meet in backupOf, which joins the config object, the preferences
 * that are set and, depending on the credentials mode, the login in clear, masked or left out. On
 * the way in, importSettings checks the data before it changes anything, then applies config,
 * preferences and login in that order. One preference table drives both directions, and the two
 * mask words written by a snapshot are recognised again by an import, so a masked login is not
 * stored as a real one.
 */
#include "Services/System/SettingsTransferService.h"

#include "Platform/AppInfo.h"
#include "Platform/AtomicFile.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/SecretStore.h"
#include "Platform/UserDefaults.h"
#include "Stores/BotConfigValues.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// These two words are written by masking and looked for by isMaskMarker. Changing either text
// would keep an import from recognising masked backups made before the change.
const QString notSet = QStringLiteral("not set");
const QString set = QStringLiteral("set");

// The kind of value each view preference holds; an import takes a value only in its own kind.
enum class PreferenceKind
{
    boolean,
    textSize,
    textList
};

// One row per preference that travels in a backup. The name in the file and the key in the local
// defaults are separate, so a local key can change without breaking existing files: textSizeOffset
// in the file is appFontSizeOffset in the defaults.
struct Preference
{
    QString exportName;
    QString defaultsKey;
    PreferenceKind kind;
};

// Built on the first call and shared by export and import. A new row is enough to make a
// preference travel both ways, provided its kind has a case in importedPreference.
const QList<Preference> &preferences()
{
    static const QList<Preference> list = {
        {QStringLiteral("syncCalendar"), QStringLiteral("syncCalendar"), PreferenceKind::boolean},
        {QStringLiteral("syncReminders"), QStringLiteral("syncReminders"), PreferenceKind::boolean},
        {QStringLiteral("betaUpdates"), QStringLiteral("betaUpdates"), PreferenceKind::boolean},
        {QStringLiteral("detailedReleaseNotes"), QStringLiteral("detailedReleaseNotes"),
         PreferenceKind::boolean},
        {QStringLiteral("textSizeOffset"), QStringLiteral("appFontSizeOffset"),
         PreferenceKind::textSize},
        {QStringLiteral("skippedConfirmations"), QStringLiteral("skippedConfirmations"),
         PreferenceKind::textList},
    };
    return list;
}

// Old key names of earlier backups and their new names; none so far.
const QList<std::pair<QString, QString>> renamedConfigKeys;
// The names here are those used in the file, not the defaults keys, because the renaming runs
// before importedPreference looks a value up by its exportName.
const QList<std::pair<QString, QString>> renamedPreferenceKeys;

// Works on its own copy of the object and applies the pairs in list order, so a chain such as a to
// b, then b to c, carries a value all the way to c. If old and new key are both present, the new
// one wins and the old one is dropped: {a: 1, b: 2} with a renamed to b gives {b: 2}.
QJsonObject renamed(QJsonObject object, const QList<std::pair<QString, QString>> &renames)
{
    for (const auto &[oldKey, newKey] : renames) {
        if (!object.contains(oldKey))
            continue;
        const QJsonValue value = object.take(oldKey);
        if (!object.contains(newKey))
            object.insert(newKey, value);
    }
    return object;
}

QString setOrNot(const QString &text)
{
    return text.isEmpty() ? notSet : set;
}

// A key that is missing or holds something other than a string is left alone, so masking adds no
// keys to the object.
void maskText(QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        object.insert(key, setOrNot(value.toString()));
}

// The value to store for a preference, or none when the backup holds it in another kind. The text
// size stays within what its own writers allow, so a backup cannot make the text unreadable.
std::optional<QJsonValue> importedPreference(const QJsonValue &value, PreferenceKind kind)
{
    // A preference missing from the backup arrives as an undefined value, fails the check of its
    // kind and gives none, which leaves the local setting as it was.
    switch (kind) {
    case PreferenceKind::boolean:
        if (value.isBool())
            return value;
        return std::nullopt;
    case PreferenceKind::textSize: {
        // A value that is no number becomes NaN here and is turned away below. Whole numbers are
        // clamped, fractions are refused: 12 becomes 8, -5 becomes -2, and 1.5 gives none.
        // Clamping comes before the cast because converting a double outside the range of int is
        // undefined.
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number))
            return std::nullopt;
        return QJsonValue(
            static_cast<int>(std::clamp(number, double(SettingsTransferService::minTextSizeOffset),
                                        double(SettingsTransferService::maxTextSizeOffset))));
    }
    case PreferenceKind::textList: {
        const QJsonArray list = value.toArray();
        // A value that is no array turns into an empty list, for which all_of is true, so the
        // isArray check below is still needed. A real empty array passes and replaces the local
        // list with an empty one.
        const bool allTexts =
            std::all_of(list.begin(), list.end(),
                        [](const QJsonValueConstRef &item) { return item.isString(); });
        if (!value.isArray() || !allTexts)
            return std::nullopt;
        return value;
    }
    }
    return std::nullopt;
}

bool isMaskMarker(const QJsonValue &value)
{
    return value == QJsonValue(set) || value == QJsonValue(notSet);
}

// Why a backup's login cannot be taken as it stands, or nothing when it can. Blanks around the
// e-mail are no part of it and simply go; a password is kept exactly or not at all.
std::optional<QString> loginRefusal(const QString &email, const QString &password)
{
    // The e-mail is checked first and the first refusal ends the search, so at most one reason is
    // reported.
    for (const QString &value : {email, password}) {
        if (const std::optional<QString> refused = SecretStore::refusal(value))
            return *refused + QStringLiteral(", which the secret store cannot keep");
    }
    // Compares the password with the form the store would keep. Any difference means that a later
    // login would use another text than the one in the file.
    if (BotConfigStore::storedLoginForm(password) != password)
        return QStringLiteral("the password begins or ends with a blank, which Ondrel does not "
                              "keep");
    return std::nullopt;
}

} // namespace

// Carries the same sentence as description(), as a plain literal that stays valid for the whole
// run; the two texts have to be changed together.
const char *SettingsTransferService::ImportError::what() const noexcept
{
    return "This file isn't an Ondrel settings backup.";
}

QString SettingsTransferService::ImportError::description()
{
    return QStringLiteral("This file isn't an Ondrel settings backup.");
}

QJsonObject SettingsTransferService::exportDictionary(const BotConfigStore &config,
                                                      const UserDefaults &defaults,
                                                      Credentials credentials, const QDateTime &now)
{
    // Whatever of() returns lives until the end of this full expression, so the reference made
    // from it holds for the whole call to backupOf but must not be kept beyond it.
    return backupOf(config, *BotConfigValues::of(config), defaults, credentials, now);
}

QJsonObject SettingsTransferService::backupOf(const BotConfigStore &config,
                                              const BotConfigValues &values,
                                              const UserDefaults &defaults, Credentials credentials,
                                              const QDateTime &now)
{
    QJsonObject stored;
    for (const Preference &preference : preferences()) {
        // Preferences that were never set are left out. Importing the backup elsewhere then leaves
        // those settings untouched instead of fixing them to a default.
        if (defaults.contains(preference.defaultsKey))
            stored.insert(preference.exportName, defaults.value(preference.defaultsKey));
    }
    QJsonObject settings = config.configDictionary(values);
    // The two player fields are part of the config object, so they are masked here, apart from the
    // login. In the other two modes they go into the backup as they are.
    if (credentials == Credentials::masked) {
        maskText(settings, QStringLiteral("duprPlayerInput"));
        maskText(settings, QStringLiteral("duprPlayerName"));
    }

    QJsonObject backup{
        {QStringLiteral("format"), format},
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("appVersion"), AppInfo::versionDescription()},
        {QStringLiteral("exportedAt"), IcuDateTime::iso8601(now)},
        {QStringLiteral("config"), settings},
        {QStringLiteral("preferences"), stored},
    };
    // With omitted, neither branch runs and the backup has no credentials object, so an import
    // skips the login altogether.
    if (credentials == Credentials::included) {
        backup.insert(QStringLiteral("credentials"),
                      QJsonObject{{QStringLiteral("velocourEmail"), values.velocourEmail},
                                  {QStringLiteral("velocourPassword"), values.velocourPassword}});
    } else if (credentials == Credentials::masked) {
        const QString email = values.velocourEmail;
        backup.insert(
            QStringLiteral("credentials"),
            QJsonObject{{QStringLiteral("velocourEmail"),
                         email.isEmpty() ? notSet : DebugLogService::maskEmail(email)},
                        {QStringLiteral("velocourPassword"), setOrNot(values.velocourPassword)}});
    }
    return backup;
}

QString SettingsTransferService::snapshot(const BotConfigStore &config,
                                          const UserDefaults &defaults, const QDateTime &now)
{
    return snapshot(config, *BotConfigValues::of(config), defaults, now);
}

QString SettingsTransferService::snapshot(const BotConfigStore &config,
                                          const BotConfigValues &settings,
                                          const UserDefaults &defaults, const QDateTime &now)
{
    // The mode is fixed to masked here, so callers of either overload cannot get the login in
    // clear by way of a snapshot.
    const QJsonObject backup = backupOf(config, settings, defaults, Credentials::masked, now);
    return QString::fromUtf8(QJsonDocument(backup).toJson(QJsonDocument::Indented));
}

QString SettingsTransferService::suggestedFileName(const QDateTime &now)
{
    return QStringLiteral("Ondrel Settings ") +
           IcuDateTime::format(now, QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json");
}

std::optional<QString> SettingsTransferService::exportSettings(const QString &path,
                                                               const BotConfigStore &config,
                                                               const UserDefaults &defaults,
                                                               Credentials credentials,
                                                               const QDateTime &now)
{
    const QByteArray bytes = QJsonDocument(exportDictionary(config, defaults, credentials, now))
                                 .toJson(QJsonDocument::Indented);
    // The owner-only mode goes along with the write itself instead of being set afterwards, which
    // would leave a moment when others could read the password.
    if (credentials == Credentials::included)
        return AtomicFile::replace(path, bytes, AtomicFile::ownerOnly);
    return AtomicFile::replace(path, bytes);
}

std::optional<QByteArray> SettingsTransferService::readBackup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBackupBytes)
        return std::nullopt;
    // Asks for one byte more than the limit, because the size checked above can be out of date or
    // zero for special files. Exactly 16777216 bytes are accepted; if 16777217 come back, the file
    // is refused.
    QByteArray bytes = file.read(maxBackupBytes + 1);
    if (bytes.size() > maxBackupBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

SettingsTransferService::ImportResult
SettingsTransferService::importSettings(const QByteArray &data, BotConfigStore &config,
                                        UserDefaults &defaults)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    const QJsonObject backup = document.object();
    // All checks that can throw ImportError stand before the first change to config or defaults.
    // The newer format version is no reason to refuse; it is just reported at the end.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        backup.value(QStringLiteral("format")) != QJsonValue(format) ||
        !backup.value(QStringLiteral("config")).isObject())
        throw ImportError();

    config.apply(renamed(backup.value(QStringLiteral("config")).toObject(), renamedConfigKeys));
    config.save(true);

    const QJsonObject imported =
        renamed(backup.value(QStringLiteral("preferences")).toObject(), renamedPreferenceKeys);
    for (const Preference &preference : preferences()) {
        const std::optional<QJsonValue> value =
            importedPreference(imported.value(preference.exportName), preference.kind);
        // Values of the wrong kind are skipped one by one, so a single bad preference does not
        // stop the others.
        if (value)
            defaults.setValue(preference.defaultsKey, *value);
    }

    ImportResult result;
    const QJsonValue credentials = backup.value(QStringLiteral("credentials"));
    const QJsonObject login = credentials.toObject();
    // One mask word in either password field marks the login as masked. It is then skipped without
    // a refusal reason: loginImported stays false and loginRefusal stays empty.
    const bool masked = isMaskMarker(login.value(QStringLiteral("velocourPassword"))) ||
                        isMaskMarker(login.value(QStringLiteral("duprPassword")));
    if (credentials.isObject() && !masked) {
        const QString email = login.value(QStringLiteral("velocourEmail")).toString();
        const QString password = login.value(QStringLiteral("velocourPassword")).toString();
        // A value that would not be kept as the file has it is refused with its reason; half a
        // login would pair the file's e-mail with the old password, so neither is taken.
        result.loginRefusal = loginRefusal(email, password);
        // A login with both fields empty is neither an import nor a refusal. An empty field is not
        // written, so it does not erase the stored value.
        if (!result.loginRefusal && (!email.isEmpty() || !password.isEmpty())) {
            if (!email.isEmpty())
                config.setVelocourEmail(email);
            if (!password.isEmpty())
                config.setVelocourPassword(password);
            // Only what the keyring gives back counts as imported.
            result.loginImported = config.keyringHoldsLogin();
            if (!result.loginImported)
                result.loginRefusal = QStringLiteral(
                    "the keyring did not save it (is it locked?); Ondrel uses it until it quits");
        }
    }

    const QJsonValue appVersion = backup.value(QStringLiteral("appVersion"));
    if (appVersion.isString())
        result.appVersion = appVersion.toString();
    const QJsonValue exportedAt = backup.value(QStringLiteral("exportedAt"));
    if (exportedAt.isString())
        result.exportedAt = exportedAt.toString();
    const QJsonValue version = backup.value(QStringLiteral("formatVersion"));
    // Tells the caller that the file comes from a later format, although its known parts have been
    // imported. With formatVersion 1, a 2 sets the flag, while 1.5 and the string "2" do not.
    result.isNewerFormat = version.isDouble() && version.toDouble() > formatVersion &&
                           version.toDouble() == std::trunc(version.toDouble());
    return result;
}

SettingsTransferService::ImportResult
SettingsTransferService::importSettingsFile(const QString &path, BotConfigStore &config,
                                            UserDefaults &defaults)
{
    const std::optional<QByteArray> bytes = readBackup(path);
    // Turns a failed read into the same error as unusable content, before config or defaults are
    // touched.
    if (!bytes)
        throw ImportError();
    return importSettings(*bytes, config, defaults);
}
