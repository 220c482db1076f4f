#pragma once

#include <QString>

#include <optional>

// Starting the program at login through an XDG autostart entry: register writes it, unregister
// removes it, and it counts as enabled while it exists, is ours and is not switched off.
class LoginItemService
{
public:
    LoginItemService(QString entryPath, QString executable);

    // $XDG_CONFIG_HOME/autostart/ondrel.desktop
    static QString defaultEntryPath();
    // Inside the install layout the `current` launcher, so an update does not leave autostart
    // on the old build; anywhere else the running file itself.
    static QString launcherPath(const QString &runningExecutable, const QString &homePath);
    // The Exec value: the path quoted as the Desktop Entry rules ask.
    static QString execValue(const QString &executable);

    const QString &entryPath() const { return m_entryPath; }
    bool isEnabled() const;
    // The reason on failure.
    std::optional<QString> registerItem() const;
    std::optional<QString> unregisterItem() const;

private:
    QString m_entryPath;
    QString m_executable;
};
