/*
 * Undoes log entries through the logs view model and checks the effect on calendar files,
 * reminders, settings and the log. A test adds an entry with an undo payload, runs a single or
 * batch revert to its end, then reads the item files in a temporary home and the newest log entry,
 * which comes first. A successful undo marks the undone entry with the new entry's id and may
 * carry a payload for undoing the undo. A gated reminder store holds one undo open midway, and a
 * calendar store that refuses commits makes steps fail.
 */
#include "GatedReminderStore.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "support/InMemoryEventStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Model = LogsSettingsViewModel;

// Zone and locale are fixed so that the dates in the expected output do not depend on the machine.
const QString zone = QStringLiteral("America/New_York");
const QString locale = QStringLiteral("en_US");
// Shared by the calendar, the reminder list and the event snapshots, so that a snapshot names a
// calendar that exists.
const QString club = QStringLiteral("Pickleball @ Nettleholt");

// A time in January 2025 in the test zone. Day and hour must be valid, because the optional result
// is dereferenced.
QDateTime local(int day, int hour)
{
    return *IcuDateTime::instant({2025, 1, day, hour, 0, 0, 0, 0}, zone);
}

// Formats a date as the undo output lists it, with the same locale and zone that the model is
// given.
QString recorded(const QDateTime &date)
{
    return IcuDateTime::formatStyle(date, IcuDateTime::Style::Medium, IcuDateTime::Style::Short,
                                    locale, zone);
}

// The session id goes into both the title and the notes, so snapshots with different ids give
// events that can be told apart in the files.
CalendarEventSnapshot eventSnapshot(const QString &sessionId)
{
    return {club,
            QStringLiteral("Open Play ") + sessionId,
            local(20, 18),
            local(20, 19),
            QStringLiteral("Court 1"),
            CalendarSyncService::notePrefix + sessionId};
}

// A settings payload that differs from the default format in its separator alone. The compact form
// matters, because the tests compare these bytes with the ones the model produces.
QByteArray titleFormatData(TitleSeparator separator)
{
    TitleFormatConfig format = TitleFormatConfig::defaultFormat();
    format.separator = separator;
    return QJsonDocument(format.toJson()).toJson(QJsonDocument::Compact);
}

// The undo operations over the real calendar and reminder syncs on the file store of a temporary
// home, a fixed clock and the real settings store.
class LogsRevert : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is built on this access object, so both kinds are requested before anything is
        // saved.
        access.request(EntityType::event);
        access.request(EntityType::reminder);
        StoreCalendar calendar = store.makeCalendar(std::nullopt);
        calendar.title = club;
        store.saveCalendar(calendar, true);
        StoreCalendar list = store.makeReminderList();
        list.title = club;
        store.saveCalendar(list, true);
        // A reminder that is already completed. Its notes carry s1, the session id that the
        // payloads list under completedSessionIds, and it stays a member so that tests can compare
        // its identifier.
        completed = store.makeReminder();
        completed.title = QStringLiteral("Book: Open Play s1");
        completed.calendarId = list.identifier;
        completed.notes =
            ReminderNotes::makeNotes(QStringLiteral("Mon 1/20 6:00 PM"),
                                     QStringLiteral("Mon 1/12 8:00 AM"), QStringLiteral("s1"));
        completed.completed = true;
        completed.completionDate = clock.now();
        store.save(completed, true);
    }

    // Returns a copy made before any undo, good for its id and date; the current state comes from
    // entryWith(). The default date is 9:00, five hours before the clock's 14:00, so the recorded
    // time and the time of the undo cannot be mixed up.
    LogEntry added(LogCategory category, const QString &summary,
                   std::optional<LogUndoPayload> payload, const QDateTime &date = local(15, 9))
    {
        const LogEntry entry =
            LogEntry::make(date, category, summary, QStringLiteral("output"), true, payload);
        logStore.add(entry);
        return entry;
    }

    // The id must be in the log, because the search result is dereferenced. The reference points
    // into the log's own list, so it should not be kept across a call that changes the log.
    const LogEntry &entryWith(const QUuid &id) const
    {
        const auto &entries = logStore.entries();
        return *std::find_if(entries.begin(), entries.end(),
                             [&](const LogEntry &entry) { return entry.id == id; });
    }

    // The item files of the calendar folder that hold the given component.
    QStringList filesWith(const QByteArray &component) const
    {
        // A file is listed once however many matching components it holds. The tests count items
        // by counting these files.
        QStringList found;
        for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(component))
                found.append(file.fileName());
        }
        return found;
    }

    // The content of the single reminder file, or nothing when there is none, more than one, or it
    // cannot be opened.
    QByteArray todoFile() const
    {
        const QStringList files = filesWith("BEGIN:VTODO");
        if (files.size() != 1)
            return {};
        QFile file(files.first());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits until the coroutine has finished, so that the checks after it see the final state. The
    // model is a parameter because some tests undo through another page on the same log.
    void revert(Model &on, const QUuid &id) { QCoro::waitFor(on.performRevert(id, &config)); }
    void revertAll(const QList<QUuid> &ids)
    {
        QCoro::waitFor(model.performBatchRevert(ids, &config));
    }

    // The order of these members matters: later ones are built from earlier ones, and destruction
    // runs in reverse, so the temporary home outlasts the stores that work in it.
    TemporaryHome home;
    ManualClock clock{local(15, 14)};
    InstantSleeper sleeper{&clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    CalendarSyncService calendars{store, defaults, clock};
    ReminderSyncService reminders{store, clock};
    Model model{logStore, calendars, reminders, clock, zone, locale};
    StoreReminder completed;
};

TEST_F(LogsRevert, DeletedEventsAndACompletedSessionComeBackAndTheUndoIsLogged)
{
    LogUndoPayload payload;
    payload.calendarSnapshots = {eventSnapshot(QStringLiteral("a")),
                                 eventSnapshot(QStringLiteral("b"))};
    payload.completedSessionIds = {QStringLiteral("s1")};
    const LogEntry undone =
        added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), payload);

    revert(model, undone.id);

    EXPECT_EQ(filesWith("BEGIN:VEVENT").size(), 2);
    EXPECT_EQ(filesWith("SUMMARY:Open Play a").size(), 1);
    EXPECT_FALSE(todoFile().contains("STATUS:COMPLETED"));
    // The completion time has to go along with the status. The leading line break ties the search
    // to a property name at the start of a line.
    EXPECT_FALSE(todoFile().contains("\nCOMPLETED:"));

    ASSERT_EQ(logStore.entries().size(), 2);
    const LogEntry &undo = logStore.entries().first();
    EXPECT_EQ(undo.summary, QStringLiteral("Reverted: Sync Now — Complete"));
    // The head names the undone entry and its own date. After a blank line comes one line per kind
    // of change, with the plural for 2 events and the singular for 1 reminder.
    EXPECT_EQ(undo.output, QStringLiteral("↩ Reverted: Sync Now — Complete\n   Recorded: ") +
                               recorded(undone.date) +
                               QStringLiteral("\n\n2 calendar events restored\n"
                                              "1 reminder un-completed"));
    EXPECT_TRUE(undo.success);
    EXPECT_EQ(undo.category, LogCategory::sync);
    EXPECT_EQ(undo.date, clock.now());
    EXPECT_EQ(undo.revertsEntryIds, QList<QUuid>{undone.id});
    EXPECT_FALSE(undo.homeClubLabel);
    ASSERT_TRUE(undo.undoPayload);
    EXPECT_EQ(undo.undoPayload->calendarItemIdsToDelete.size(), 2);
    // The reminder was only un-completed, yet the payload lists it for deletion, so undoing this
    // undo removes it and does not complete it again.
    EXPECT_EQ(undo.undoPayload->reminderItemIdsToDelete, QStringList{completed.identifier});
    EXPECT_TRUE(undo.undoPayload->calendarSnapshots.isEmpty());
    EXPECT_FALSE(undo.undoPayload->settingsData);

    // The mark and the dropped payload together keep the entry from being undone a second time.
    EXPECT_EQ(entryWith(undone.id).revertedByEntryId, undo.id);
    EXPECT_FALSE(entryWith(undone.id).undoPayload);
    EXPECT_TRUE(logStore.revertsInFlight().isEmpty());
}

TEST_F(LogsRevert, UndoingTheUndoDeletesWhatItMadeWithOnePrefix)
{
    LogUndoPayload payload;
    payload.calendarSnapshots = {eventSnapshot(QStringLiteral("a"))};
    payload.completedSessionIds = {QStringLiteral("s1")};
    // The summary starts with the prefix already, so that the undo has to keep one prefix and not
    // put another before it.
    const LogEntry undone =
        added(LogCategory::booking, QStringLiteral("Reverted: Book Now — Booked"), payload);
    revert(model, undone.id);
    // A copy, because the next undo puts its own entry at the front of the list.
    const LogEntry first = logStore.entries().first();
    EXPECT_EQ(first.summary, QStringLiteral("Reverted: Book Now — Booked"));

    revert(model, first.id);

    EXPECT_TRUE(filesWith("BEGIN:VEVENT").isEmpty());
    // The reminder existed before the first undo and is deleted all the same, because its
    // identifier was in that undo's payload.
    EXPECT_TRUE(filesWith("BEGIN:VTODO").isEmpty());
    const LogEntry &second = logStore.entries().first();
    EXPECT_EQ(second.summary, QStringLiteral("Reverted: Book Now — Booked"));
    EXPECT_EQ(second.category, LogCategory::booking);
    EXPECT_TRUE(second.output.endsWith(QStringLiteral("\n\n1 calendar event re-deleted\n"
                                                      "1 reminder re-deleted")));
    // Deleting records nothing to bring back, so the chain of undos ends here.
    EXPECT_FALSE(second.undoPayload);
    EXPECT_EQ(entryWith(first.id).revertedByEntryId, second.id);
}

TEST_F(LogsRevert, TitleFormatUndoSwapsTheFormatWithoutATitleFormatEntry)
{
    config.setTitleFormat(TitleFormatConfig::defaultFormat());
    config.save(true);
    LogUndoPayload payload;
    payload.settingsData = titleFormatData(TitleSeparator::comma);
    const LogEntry undone =
        added(LogCategory::settings, QStringLiteral("Settings Changed: Title Format"), payload);

    revert(model, undone.id);

    EXPECT_EQ(config.titleFormat().separator, TitleSeparator::comma);
    // The undone entry and the undo. The change of format made by the undo adds no settings entry
    // of its own.
    ASSERT_EQ(logStore.entries().size(), 2);
    const LogEntry undo = logStore.entries().first();
    EXPECT_EQ(undo.summary, QStringLiteral("Reverted: Settings Changed: Title Format"));
    EXPECT_TRUE(undo.output.endsWith(QStringLiteral("\n\nTitle format setting restored")));
    EXPECT_EQ(undo.category, LogCategory::settings);
    ASSERT_TRUE(undo.undoPayload);
    // The payload holds the format in force before the undo, with the default's bar, so a second
    // undo swaps comma back to bar.
    EXPECT_EQ(undo.undoPayload->settingsData, titleFormatData(TitleSeparator::bar));

    revert(model, undo.id);

    EXPECT_EQ(config.titleFormat().separator, TitleSeparator::bar);
    EXPECT_EQ(logStore.entries().size(), 3);
}

TEST_F(LogsRevert, NothingHappensWithoutAnEntryOrUndoData)
{
    const LogEntry plain = added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {});
    LogUndoPayload unreadable;
    // Bytes that are present but cannot be read as a format, unlike the entry above, which has no
    // payload at all.
    unreadable.settingsData = QByteArray("not json");
    const LogEntry odd =
        added(LogCategory::settings, QStringLiteral("Settings Changed"), unreadable);

    // An unknown id and an entry without a payload both end the undo early, with nothing logged.
    revert(model, QUuid::createUuid());
    revert(model, plain.id);
    EXPECT_EQ(logStore.entries().size(), 2);

    // With a payload present the undo does run. It changes nothing, but it is logged, and it
    // leaves no payload of its own.
    revert(model, odd.id);
    EXPECT_TRUE(logStore.entries().first().output.endsWith(QStringLiteral("No changes made.")));
    EXPECT_FALSE(logStore.entries().first().undoPayload);
}

TEST_F(LogsRevert, WithAFullLogTheOldestUndoneEntryIsPushedOutUnmarked)
{
    LogUndoPayload payload;
    payload.completedSessionIds = {QStringLiteral("s1")};
    const LogEntry oldest =
        added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), payload, local(10, 9));
    // Counts from 1 because the oldest entry is already there, which fills the log to exactly its
    // maximum.
    for (int index = 1; index < LogStore::maxEntries; ++index)
        added(LogCategory::booking, QStringLiteral("Book Now — Booked"), {});

    revert(model, oldest.id);

    // The undo's entry pushes out the oldest one, which is the entry just undone. The id stays in
    // revertsEntryIds although its entry is gone, and no other entry is marked in its place.
    EXPECT_EQ(logStore.entries().size(), LogStore::maxEntries);
    EXPECT_EQ(logStore.entries().first().revertsEntryIds, QList<QUuid>{oldest.id});
    EXPECT_TRUE(std::none_of(
        logStore.entries().begin(), logStore.entries().end(),
        [&](const LogEntry &entry) { return entry.id == oldest.id || entry.revertedByEntryId; }));
}

// The categories are those of the undone entries, oldest first, and recordedAs is the category
// expected for the single entry of the batch.
struct BatchCase
{
    const char *name;
    QList<LogCategory> categories;
    LogCategory recordedAs;
};

class LogsBatchCategory : public LogsRevert, public ::testing::WithParamInterface<BatchCase>
{};

TEST_P(LogsBatchCategory, SettingsWinsElseSync)
{
    QList<QUuid> ids;
    // Prepending puts the newest entry first, as the log does. The entries have no payload,
    // because the category is chosen without regard to what the undo changes.
    for (const LogCategory category : GetParam().categories)
        ids.prepend(added(category, QStringLiteral("Entry — Done"), {}).id);

    revertAll(ids);

    EXPECT_EQ(logStore.entries().first().category, GetParam().recordedAs);
}

// One settings entry among others is enough for settings. A batch of bookings alone is recorded as
// sync, unlike a single undo, which keeps the booking category.
INSTANTIATE_TEST_SUITE_P(
    Categories, LogsBatchCategory,
    ::testing::Values(BatchCase{"BookingOnly", {LogCategory::booking}, LogCategory::sync},
                      BatchCase{"SyncAndSettings",
                                {LogCategory::sync, LogCategory::settings, LogCategory::booking},
                                LogCategory::settings},
                      BatchCase{"Sync", {LogCategory::sync, LogCategory::sync}, LogCategory::sync}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(LogsRevert, BatchOfOneNamesTheEntryAndListsItsDate)
{
    LogUndoPayload payload;
    // No event has these ids. Deleting something that is already gone counts as done, so the
    // output still reports 2 events.
    payload.calendarItemIdsToDelete = {QStringLiteral("gone-1"), QStringLiteral("gone-2")};
    const LogEntry entry =
        added(LogCategory::sync, QStringLiteral("Reverted: Sync Now — Complete"), payload);
    // Selection is switched on here so that the end of the test can show that a finished batch
    // clears it.
    model.setSelectMode(true);
    model.setCheckedIDs({entry.id});

    revertAll({entry.id});

    const LogEntry &batch = logStore.entries().first();
    // A batch puts its prefix before the whole summary, so it doubles here, while the list in the
    // output drops the old prefix and adds the entry's date.
    EXPECT_EQ(batch.summary, QStringLiteral("Reverted: Reverted: Sync Now — Complete"));
    EXPECT_EQ(batch.output, QStringLiteral("↩ Reverted 1 log entry:\n   • Sync Now — Complete — ") +
                                recorded(entry.date) +
                                QStringLiteral("\n\n2 calendar events re-deleted"));
    EXPECT_FALSE(batch.undoPayload);
    EXPECT_TRUE(model.checkedIDs().isEmpty());
    EXPECT_FALSE(model.isSelectMode());
}

TEST_F(LogsRevert, BatchOfThreeMarksEachAndKeepsMissingIds)
{
    const LogEntry a = added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {});
    const LogEntry b = added(LogCategory::booking, QStringLiteral("Book Now — Booked"), {});
    const LogEntry c = added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {});
    const QUuid missing = QUuid::createUuid();

    // The unknown id sits in the middle, so it must not stop the entries after it from being
    // handled.
    revertAll({c.id, missing, b.id, a.id});

    const LogEntry &batch = logStore.entries().first();
    // The summary counts the three entries found, while revertsEntryIds keeps all four ids in the
    // order they were passed.
    EXPECT_EQ(batch.summary, QStringLiteral("Reverted: 3 log entries"));
    EXPECT_TRUE(batch.output.startsWith(QStringLiteral("↩ Reverted 3 log entries:\n   • ")));
    EXPECT_TRUE(batch.output.endsWith(QStringLiteral("\n\nNo changes made.")));
    EXPECT_EQ(batch.revertsEntryIds, (QList<QUuid>{c.id, missing, b.id, a.id}));
    // The entries had no payload and nothing changed, yet they are marked. A single undo of such
    // an entry would do nothing.
    for (const LogEntry &entry : {a, b, c})
        EXPECT_EQ(entryWith(entry.id).revertedByEntryId, batch.id);
}

TEST_F(LogsRevert, BatchFindingNothingChangesNothing)
{
    added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {});
    const QUuid missing = QUuid::createUuid();
    model.setSelectMode(true);
    model.setCheckedIDs({missing});

    // When no id is found, the batch ends without logging and leaves the selection as it was.
    revertAll({missing});

    EXPECT_EQ(logStore.entries().size(), 1);
    EXPECT_TRUE(model.isSelectMode());
    EXPECT_EQ(model.checkedIDs(), QSet<QUuid>{missing});
}

TEST_F(LogsRevert, BatchOfTwoTitleFormatsKeepsTheFormatBeforeTheBatch)
{
    config.setTitleFormat(TitleFormatConfig::defaultFormat());
    config.save(true);
    LogUndoPayload older;
    older.settingsData = titleFormatData(TitleSeparator::comma);
    LogUndoPayload newer;
    newer.settingsData = titleFormatData(TitleSeparator::bullet);
    const LogEntry first = added(LogCategory::settings, QStringLiteral("Settings Changed"), older);
    const LogEntry second = added(LogCategory::settings, QStringLiteral("Settings Changed"), newer);

    // The newest comes first, so the older entry's comma is the format left at the end, not the
    // bullet.
    revertAll({second.id, first.id});

    EXPECT_EQ(config.titleFormat().separator, TitleSeparator::comma);
    ASSERT_TRUE(logStore.entries().first().undoPayload);
    // The payload holds bar, the format before the whole batch, and not the bullet of the newer
    // entry. One undo of the batch therefore leads back to where it began.
    EXPECT_EQ(logStore.entries().first().undoPayload->settingsData,
              titleFormatData(TitleSeparator::bar));
    EXPECT_EQ(logStore.entries().size(), 3);
}

TEST_F(LogsRevert, ASecondUndoWhileTheFirstRunsWritesNothingAlsoFromARebuiltPage)
{
    // The first page reaches reminders through the gate. The rebuilt page further down uses the
    // plain service, so the gate could not be what holds it back.
    GatedReminderStore gated(store);
    ReminderSyncService gatedReminders(gated, clock);
    auto firstPage =
        std::make_unique<Model>(logStore, calendars, gatedReminders, clock, zone, locale);
    LogUndoPayload payload;
    payload.completedSessionIds = {QStringLiteral("s1")};
    const LogEntry undone =
        added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), payload);
    gated.close();

    // The task starts running at once and stops at the closed gate when it fetches reminders. It
    // is kept so that it can be awaited later.
    QCoro::Task<> running = firstPage->performRevert(undone.id, &config);
    ASSERT_FALSE(running.isReady());
    // The running undo is noted in the log store and not in the page, so a page built afterwards
    // knows of it too.
    EXPECT_TRUE(logStore.isRevertInFlight(undone.id));
    EXPECT_FALSE(firstPage->isRevertible(entryWith(undone.id)));

    Model rebuilt(logStore, calendars, reminders, clock, zone, locale);
    revert(rebuilt, undone.id);
    QCoro::waitFor(rebuilt.performBatchRevert({undone.id}, &config));
    // Still just the undone entry: neither the single nor the batch revert of the rebuilt page
    // wrote anything.
    EXPECT_EQ(logStore.entries().size(), 1);

    // Opening the gate lets the waiting fetch go on. The first undo then finishes and adds its one
    // entry, which makes two.
    gated.open();
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(logStore.entries().size(), 2);
    EXPECT_FALSE(logStore.isRevertInFlight(undone.id));
    EXPECT_FALSE(todoFile().contains("STATUS:COMPLETED"));
}

// Calendars on a store that refuses commits, reminders on one that works.
class LogsRevertRefused : public LogsRevert
{
protected:
    void SetUp() override
    {
        const StoreSource source =
            calendarStore.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
        // The calendar is added before commits are refused, so that the failures come from
        // restoring events and not from a missing calendar.
        calendarStore.addCalendar(club, EntityType::event, source.identifier);
        calendarStore.refuse(InMemoryEventStore::Operation::commit);
        LogsRevert::SetUp();
    }

    // Built after the members of the base class, so these can use its settings, clock, log and
    // reminder service.
    InMemoryEventStore calendarStore;
    CalendarSyncService refusingCalendars{calendarStore, defaults, clock};
    Model refusing{logStore, refusingCalendars, reminders, clock, zone, locale};
};

TEST_F(LogsRevertRefused, FailedStepsAreReportedAndStayUndoable)
{
    LogUndoPayload payload;
    payload.calendarSnapshots = {eventSnapshot(QStringLiteral("a")),
                                 eventSnapshot(QStringLiteral("b"))};
    payload.completedSessionIds = {QStringLiteral("s1")};
    const LogEntry undone =
        added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), payload);

    revert(refusing, undone.id);

    const LogEntry undo = logStore.entries().first();
    // The two failed events share one line that ends with the store's reason. The reminder step
    // still runs after the failure and is reported below it.
    EXPECT_TRUE(undo.output.endsWith(
        QStringLiteral("\n\n⚠️ 2 calendar events not restored: The store refused the change.\n"
                       "1 reminder un-completed")));
    EXPECT_FALSE(undo.success);
    ASSERT_TRUE(undo.undoPayload);
    // The undo can take back only what it achieved: there are no events to delete, just the one
    // reminder.
    EXPECT_TRUE(undo.undoPayload->calendarItemIdsToDelete.isEmpty());
    EXPECT_EQ(undo.undoPayload->reminderItemIdsToDelete, QStringList{completed.identifier});
    // The entry stays unmarked, and its payload shrinks to the two failed snapshots, so trying
    // again does not repeat the reminder step.
    EXPECT_FALSE(entryWith(undone.id).revertedByEntryId);
    LogUndoPayload left;
    left.calendarSnapshots = payload.calendarSnapshots;
    EXPECT_EQ(entryWith(undone.id).undoPayload, left);
    EXPECT_TRUE(refusing.isRevertible(entryWith(undone.id)));

    // With commits accepted again, a second undo of the same entry restores the rest, reports the
    // events alone and marks the entry at last.
    calendarStore.stopRefusing(InMemoryEventStore::Operation::commit);
    revert(refusing, undone.id);

    EXPECT_TRUE(logStore.entries().first().output.endsWith(
        QStringLiteral("\n\n2 calendar events restored")));
    EXPECT_TRUE(logStore.entries().first().success);
    EXPECT_EQ(entryWith(undone.id).revertedByEntryId, logStore.entries().first().id);
}

TEST_F(LogsRevertRefused, ABatchKeepsEachEntrysFailedParts)
{
    LogUndoPayload failing;
    failing.calendarSnapshots = {eventSnapshot(QStringLiteral("a"))};
    LogUndoPayload working;
    working.completedSessionIds = {QStringLiteral("s1")};
    const LogEntry a = added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), failing);
    const LogEntry b = added(LogCategory::sync, QStringLiteral("Sync Now — Complete"), working);

    // The lines of the output follow the order of the ids, so the reminder of b comes before the
    // failed event of a.
    QCoro::waitFor(refusing.performBatchRevert({b.id, a.id}, &config));

    const LogEntry &batch = logStore.entries().first();
    // One failed part makes the whole batch unsuccessful, even though the other entry was undone
    // in full.
    EXPECT_FALSE(batch.success);
    EXPECT_TRUE(batch.output.endsWith(
        QStringLiteral("\n\n1 reminder un-completed\n"
                       "⚠️ 1 calendar event not restored: The store refused the change.")));
    // Marking is decided per entry: b is done and points to the batch, while a keeps its whole
    // payload and can be undone later.
    EXPECT_EQ(entryWith(b.id).revertedByEntryId, batch.id);
    EXPECT_FALSE(entryWith(a.id).revertedByEntryId);
    EXPECT_EQ(entryWith(a.id).undoPayload, failing);
}

} // namespace
