#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// config.json: one JSON object, pretty-printed with sorted keys. A save merges the current
// settings into what the file holds, so keys this version does not know survive.
class ConfigFile
{
public:
    ConfigFile() = delete;

    // $XDG_CONFIG_HOME/Ondrel/config.json; makes the folder, ignoring a failure.
    static QString defaultPath();

    // Nothing when the file is missing, unreadable, not JSON or holds another top level. A file
    // that is there but cannot be read is first set aside, with one warning that names the copy,
    // so that no later save writes over it.
    static std::optional<QJsonObject> read(const QString &path);

    // The file's object with the settings laid over it: keys of settings that may be unset are
    // dropped from the base first, and keys of earlier versions that migrate are dropped after.
    static QJsonObject merged(const QJsonObject &base, const QJsonObject &settings);

    // Replaces the file atomically. The error's description on failure.
    static std::optional<QString> write(const QString &path, const QJsonObject &object);
};
