/*
 * Two triggers, a D-Bus registration and a repeating timer, both lead to check(), which asks the
 * caller's probe and, on its first yes, shuts both triggers off and emits the signal once.
 */
#include "Views/TrayAvailabilityWatcher.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace {

const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayAvailabilityWatcher::TrayAvailabilityWatcher(Probe isAvailable, QObject *parent)
    : QObject(parent)
    , m_isAvailable(std::move(isAvailable))
    , m_watcher(new QDBusServiceWatcher(statusNotifierWatcher, QDBusConnection::sessionBus(),
                                        QDBusServiceWatcher::WatchForRegistration, this))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayAvailabilityWatcher::check);
    // Qt tells no one when an X11 tray selection gets its owner; asking is one cheap round trip.
    m_recheck.setInterval(recheckMilliseconds);
    connect(&m_recheck, &QTimer::timeout, this, &TrayAvailabilityWatcher::check);
    m_recheck.start();
}

void TrayAvailabilityWatcher::check()
{
    if (m_done || !m_isAvailable())
        return;
    m_done = true;
    m_recheck.stop();
    // An empty list leaves the D-Bus watcher with nothing to watch; m_done covers a call that
    // still arrives later.
    m_watcher->setWatchedServices({});
    Q_EMIT appeared();
}
