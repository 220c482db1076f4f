/*
 * Shared base for the Reminders page tests, joining a page model, an event store on disk and a
 * hand-driven sleeper. Reminders written by the seeding helpers go through the store into the
 * calendar folder, and titles() reads them back through a second store. The model's clearing part
 * works on that same folder through the service, even when the access shown on the page is the
 * in-memory one. Settings, clock and home folder come from ShellFixture.
 */
#pragma once

#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "ViewModels/Reminders/RemindersPageModel.h"
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/ManualSleeper.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <initializer_list>
#include <memory>

// Inline because this header is included by several test sources, where an ordinary function would
// be defined more than once.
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
        auto clearing =
            std::make_shared<RemindersSettingsViewModel>(service, logStore, clock, tasks);
        // The clearing view model is moved in, so the fixture keeps no share of it.
        return std::make_unique<RemindersPageModel>(RemindersPageModel::Services{
            config, appState, confirmations, shownAccess, pauses, std::move(clearing)});
    }

    // Two open and one completed program reminder and one of the member's own, in one list.
    void seedReminders()
    {
        // Access is requested before the first write. The list has to follow next, because each
        // reminder below takes its calendar id from it.
        fileAccess.request(EntityType::reminder);
        list = QCoro::waitFor(service.getOrCreateList(QStringLiteral("Nettleholt")));
        addProgramReminder(QStringLiteral("s1"), false);
        addProgramReminder(QStringLiteral("s2"), false);
        addProgramReminder(QStringLiteral("s3"), true);
        // The member's own reminder gets no notes, whereas the program reminders carry a session
        // id in theirs.
        StoreReminder own = store.makeReminder();
        own.title = QStringLiteral("Restring paddle");
        own.calendarId = list.identifier;
        store.save(own, true);
    }

    void addProgramReminder(const QString &sessionId, bool completed)
    {
        StoreReminder reminder = store.makeReminder();
        reminder.title = QStringLiteral("Book: Open Play ") + sessionId;
        reminder.calendarId = list.identifier;
        reminder.notes = ReminderNotes::makeNotes(QStringLiteral("Fri 1/10 5:00 PM"),
                                                  QStringLiteral("Fri 1/3 3:00 AM"), sessionId);
        reminder.completed = completed;
        if (completed)
            reminder.completionDate = clock.now();
        store.save(reminder, true);
    }

    // The titles on disk, read by a store of their own.
    QStringList titles()
    {
        // A new store sees what has reached the folder, not what the fixture's store merely holds
        // in memory.
        EventStore fresh(root, fileAccess);
        QStringList result;
        for (const StoreReminder &reminder : fresh.reminders(fresh.predicateForReminders({})))
            result.append(reminder.title.value_or(QString()));
        // Sorted so that the result can be compared with "everything", which is written in that
        // order.
        result.sort();
        return result;
    }

    QString configPath() const { return home.filePath(QStringLiteral("config.json")); }
    QByteArray configFile() const
    {
        QFile file(configPath());
        // A file that is missing or can't be opened gives an empty array, so a before-and-after
        // comparison also works when nothing has been written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The order of these members matters: the path is needed by the access, both by the store, and
    // the store by the service. Members are initialised in the order of declaration.
    ConfirmationPreferenceStore confirmations{defaults};
    QString root = EventStore::defaultRootPath();
    FileEventStoreAccess fileAccess{defaults, root};
    EventStore store{root, fileAccess};
    ReminderSyncService service{store, clock};
    InMemoryEventStoreAccess access;
    StoreCalendar list;
    const QStringList everything = texts(
        {"Book: Open Play s1", "Book: Open Play s2", "Book: Open Play s3", "Restring paddle"});
    ManualSleeper pauses{clock};
};
