/*
 * Drives the tray click handling by emitting the tray's activated signal by hand, so no host has
 * to deliver a click. The first test lets a sync run through the fixture's engine to its log
 * entry. The second clears a login value, so each click ends at the settings window and can be
 * counted there.
 */
#include "Services/Sync/EngineFixture.h"

#include "Views/MenuBarRightClickService.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QSystemTrayIcon>

namespace {

class RightClick : public EngineFixture
{
protected:
    void click(QSystemTrayIcon::ActivationReason reason) { Q_EMIT tray.activated(reason); }

    InMemoryEventStoreAccess access;
    QSystemTrayIcon tray;
    MenuBarRightClickService service{appState, config, engine, settingsWindow, defaults, access};
};

TEST_F(RightClick, OnlyTheContextClickStartsSyncNow)
{
    service.install(tray);
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick,
                              QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown})
        click(reason);
    EXPECT_FALSE(appState.isSyncing());

    click(QSystemTrayIcon::Context);
    EXPECT_TRUE(appState.isSyncing());
    // The run needs the event loop to finish, so events are pumped until no run is active; the log
    // is read only after that.
    while (engine.hasActiveRuns())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(logStore.entries().size(), 1);
    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Complete"));
}

// Each click reaches Sync Now once however often the icon is installed: without a login, each
// one opens the settings window once.
TEST_F(RightClick, InstallingTwiceListensOnce)
{
    config.setVelocourPassword(QString());
    service.install(tray);
    service.install(tray);
    click(QSystemTrayIcon::Context);
    click(QSystemTrayIcon::Context);
    EXPECT_EQ(settingsWindow.opened,
              (QList<SettingsTab>{SettingsTab::general, SettingsTab::general}));
    EXPECT_FALSE(appState.isSyncing());
}

} // namespace
