#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

class BotConfigStore;
class BotConfigValues;
class UserDefaults;

// Settings backups: the settings file's object, the view preferences and, when asked, the club
// login, as one JSON object; and the import that puts such an object back.
class SettingsTransferService
{
public:
    SettingsTransferService() = delete;

    // How the login goes into a backup: in clear, masked (the snapshot of log lines and bug
    // reports), or not at all.
    enum class Credentials
    {
        included,
        masked,
        omitted
    };

    class ImportError : public std::exception
    {
    public:
        const char *what() const noexcept override;
        static QString description();
    };

    struct ImportResult
    {
        std::optional<QString> appVersion;
        std::optional<QString> exportedAt;
        bool loginImported = false;
        // Why the file's login was left out although it had one.
        std::optional<QString> loginRefusal;
        bool isNewerFormat = false;
    };

    static inline const QString format = QStringLiteral("OndrelSettings");
    static constexpr int formatVersion = 1;
    // No backup comes near this; a larger file is refused before it is read.
    static constexpr qint64 maxBackupBytes = 16 * 1024 * 1024;
    static constexpr int minTextSizeOffset = -2;
    static constexpr int maxTextSizeOffset = 8;

    static QJsonObject exportDictionary(const BotConfigStore &config, const UserDefaults &defaults,
                                        Credentials credentials, const QDateTime &now);
    // The masked object as indented JSON with sorted keys.
    static QString snapshot(const BotConfigStore &config, const UserDefaults &defaults,
                            const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The same of a copy the store gave, such as the one a run took at its start.
    static QString snapshot(const BotConfigStore &config, const BotConfigValues &settings,
                            const UserDefaults &defaults, const QDateTime &now);
    // "Ondrel Settings yyyy-MM-dd.json", the day in the local time zone.
    static QString suggestedFileName(const QDateTime &now);
    // Writes the backup atomically; a file that holds the login is readable by its owner only, from
    // its first byte on. The reason on failure.
    static std::optional<QString> exportSettings(const QString &path, const BotConfigStore &config,
                                                 const UserDefaults &defaults,
                                                 Credentials credentials, const QDateTime &now);
    // The whole file, or none when it cannot be read or is larger than any backup.
    static std::optional<QByteArray> readBackup(const QString &path);
    // Throws ImportError when the data is no settings backup; nothing has changed then. Each
    // preference is taken only in its own kind; the text size as a whole number within its range.
    static ImportResult importSettings(const QByteArray &data, BotConfigStore &config,
                                       UserDefaults &defaults);
    // An unreadable file counts as no settings backup.
    static ImportResult importSettingsFile(const QString &path, BotConfigStore &config,
                                           UserDefaults &defaults);

private:
    static QJsonObject backupOf(const BotConfigStore &config, const BotConfigValues &values,
                                const UserDefaults &defaults, Credentials credentials,
                                const QDateTime &now);
};
