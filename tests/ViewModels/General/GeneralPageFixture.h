/*
 * Builds the General page's model on a reminder store kept in files, so a test can change the
 * config and watch what follows. The members stand in order of dependency, as later initialisers
 * use earlier ones.
 */
#pragma once

#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/LoginItemService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "ViewModels/General/GeneralSettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"

#include <QFile>
#include <QTest>

#include <memory>

// The General page's logic over the member's settings, the real file event store and an
// autostart folder, all in a temporary home.
class GeneralPageFixture : public ShellFixture
{
public:
    // Public, because parameter lists outside the class use these ids too.
    static constexpr int nettleholt = 1496;
    static constexpr int rundelvale = 951;
    static constexpr int larrowvale = 2358;

protected:
    QString configPath() const { return home.filePath(QStringLiteral("config.json")); }

    // Removals run as tasks after the config change returns, so stores and log are read after this
    // wait.
    void waitForRemovals()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }));
    }

    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    ReminderSyncService reminderSync{store, clock};
    // The space in the program path makes the entry need quoting.
    LoginItemService loginItems{home.filePath(QStringLiteral("autostart/ondrel.desktop")),
                                QStringLiteral("/opt/On drel/bin/ondrel")};
    std::shared_ptr<GeneralSettingsViewModel> viewModel =
        std::make_shared<GeneralSettingsViewModel>(reminderSync, logStore, clock, tasks);
    std::unique_ptr<GeneralSettingsPageModel> page =
        std::make_unique<GeneralSettingsPageModel>(appState, config, viewModel, loginItems);
};
