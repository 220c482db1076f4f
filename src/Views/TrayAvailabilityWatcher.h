#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QDBusServiceWatcher;

// Tells once when a tray host appears after the program started without one (a desktop that
// starts its panel after the autostart programs): the StatusNotifierItem watcher registering on
// the session bus, or, re-checked every few seconds, the X11 tray selection getting an owner.
class TrayAvailabilityWatcher : public QObject
{
    Q_OBJECT
public:
    using Probe = std::function<bool()>;

    static constexpr int recheckMilliseconds = 2000;

    explicit TrayAvailabilityWatcher(Probe isAvailable, QObject *parent = nullptr);

    // Asks the probe now; emits `appeared` the first time it answers yes, then stops watching.
    void check();

Q_SIGNALS:
    void appeared();

private:
    Probe m_isAvailable;
    QTimer m_recheck;
    QDBusServiceWatcher *m_watcher;
    bool m_done = false;
};
