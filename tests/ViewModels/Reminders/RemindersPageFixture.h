#pragma once

#include "Platform/EventStore.h"
#include "Platform/FileEventStoreAccess.h"
#include "Platform/InMemoryEventStoreAccess.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "ViewModels/Reminders/RemindersPageModel.h"
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "support/ManualSleeper.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <initializer_list>
#include <memory>

inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList made;
    for (const char *each : utf8)
        made.append(QString::fromUtf8(each));
    return made;
}

// A Reminders page model over one member's settings and the real calendar folder in the
// temporary home; the access it shows is the folder's or one set by hand.
class RemindersPageFixture : public ShellFixture
{
protected:
    std::unique_ptr<RemindersPageModel> makeModel(EventStoreAccess &shownAccess)
    {
        auto clearing = std::make_shared<RemindersSettingsViewModel>(service, logStore, clock);
        return std::make_unique<RemindersPageModel>(RemindersPageModel::Services{
            config, appState, confirmations, shownAccess, pauses, std::move(clearing)});
    }

    QString configPath() const { return home.filePath(QStringLiteral("config.json")); }
    QByteArray configFile() const
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ConfirmationPreferenceStore confirmations{defaults};
    QString root = EventStore::defaultRootPath();
    FileEventStoreAccess fileAccess{defaults, root};
    EventStore store{root, fileAccess};
    ReminderSyncService service{store, clock};
    InMemoryEventStoreAccess access;
    ManualSleeper pauses{clock};
};
