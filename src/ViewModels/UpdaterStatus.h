#pragma once

#include <QObject>

// What the panel and the tray icon need of the updater: the update row, its dot and the checks
// the panel starts.
class UpdaterStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool updateAvailable() const = 0;
    // Decides itself whether a check is due.
    virtual void checkInBackgroundIfDue() = 0;
    // A check the member starts; it answers in its own windows.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void updateAvailableChanged();
};
