/*
 * Clears reminders from a seeded store and checks what each run leaves behind: the remaining
 * titles, the result text, a log entry with its undo snapshots, and the count of reminders that
 * can be undone. A run either removes its whole selection or, on failure, nothing. Some tests
 * await the view model directly; others go through the page, which starts the clearing as a
 * background task, so they wait until no task is running before they look at results.
 */
#include "RemindersPageFixture.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Services/EventStore/ReminderError.h"
#include "SessionClassifier/LogSummary.h"
#include "SessionClassifier/ReminderNotes.h"
#include "support/ReminderStoreWrapper.h"

#include <QCoroTask>

namespace {

class ClearRemindersTest : public RemindersPageFixture
{
protected:
    void SetUp() override { seedReminders(); }

    // Blocks until the coroutine has finished, so a test can check results on the next line.
    void clear(RemindersSettingsViewModel &clearing, bool includeCompleted)
    {
        QCoro::waitFor(clearing.clearAllReminders(includeCompleted));
    }

    RemindersSettingsViewModel model{service, logStore, clock, tasks};
};

TEST_F(ClearRemindersTest, WithoutCompletedRemovesTheOpenProgramRemindersOnly)
{
    // Starts from a count other than zero to show that a clearing replaces it: the result must be
    // 2, not 9 + 2 = 11.
    logStore.setPendingReminderUndoCount(9);
    clear(model, false);

    // The completed "Book: Open Play s3" stays because completed ones were not asked for, and
    // "Restring paddle" stays because it does not belong to the program.
    EXPECT_EQ(titles(), texts({"Book: Open Play s3", "Restring paddle"}));
    EXPECT_FALSE(model.isClearing());
    EXPECT_EQ(model.clearResult(), QStringLiteral("Cleared 2 reminder(s)"));
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 2);
    ASSERT_EQ(logStore.entries().size(), 1);
    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.category, LogCategory::sync);
    EXPECT_EQ(entry.summary, LogSummary::clearRemindersCleared(2));
    EXPECT_EQ(entry.output, QStringLiteral("Removed 2 reminder(s) (active)."));
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(entry.date, clock.now());
    // Must hold before the payload is dereferenced below.
    ASSERT_TRUE(entry.undoPayload);
    EXPECT_EQ(entry.undoPayload->reminderSnapshots.size(), 2);
}

TEST_F(ClearRemindersTest, WithCompletedRemovesAllThreeAndUndoBringsThemBack)
{
    clear(model, true);

    EXPECT_EQ(titles(), texts({"Restring paddle"}));
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 3);
    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.summary, QStringLiteral("Clear Reminders — 3 Cleared"));
    EXPECT_EQ(entry.output, QStringLiteral("Removed 3 reminder(s) (active + completed)."));
    ASSERT_TRUE(entry.undoPayload);
    // The expected payload borrows the entry's own snapshots, so the comparison proves that every
    // other field of the payload still has its default value.
    LogUndoPayload expected;
    expected.reminderSnapshots = entry.undoPayload->reminderSnapshots;
    EXPECT_EQ(*entry.undoPayload, expected);

    // Restoring only from what the log entry holds shows that the snapshots are enough to bring
    // all three back.
    QCoro::waitFor(service.restoreReminderSnapshots(entry.undoPayload->reminderSnapshots));
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, NothingToDeleteWritesAnEntryWithoutUndo)
{
    // The first run takes all three program reminders, so the second finds none. Entries are
    // newest first, which makes first() the entry of the second run.
    clear(model, true);
    clear(model, false);

    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.summary, QStringLiteral("Clear Reminders — Nothing to delete"));
    EXPECT_EQ(entry.output, QStringLiteral("Removed 0 reminder(s) (active)."));
    EXPECT_FALSE(entry.undoPayload);
    // Removing nothing still counts as a successful run, so the 3 from the first run is replaced
    // by 0.
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 0);
    EXPECT_EQ(model.clearResult(), QStringLiteral("Cleared 0 reminder(s)"));
}

TEST_F(ClearRemindersTest, WithoutAccessWritesTheFailedEntry)
{
    // Access is withdrawn by removing its stored key, so the clearing fails before it can remove a
    // reminder.
    defaults.remove(FileEventStoreAccess::defaultsKey);
    logStore.setPendingReminderUndoCount(4);
    clear(model, true);

    const QString text = ReminderError::noPermission().description();
    EXPECT_EQ(model.clearResult(), QStringLiteral("Failed: ") + text);
    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.summary, LogSummary::clearRemindersFailed);
    EXPECT_EQ(entry.output, text);
    EXPECT_FALSE(entry.success);
    EXPECT_FALSE(entry.undoPayload);
    // A failed run has nothing to undo and must leave the earlier count as it was, unlike a
    // successful run that finds nothing.
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 4);
    // Access is requested again before the titles are read back from the store.
    fileAccess.request(EntityType::reminder);
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, AStoreFailingPartWayFromThePageRemovesNothingNowOrAtTheNextCommit)
{
    ReminderStoreWrapper failing(store);
    // The second removal throws, so the failure comes when one removal has already been made but
    // not committed.
    failing.beforeRemove = [](int removal) {
        if (removal == 2)
            throw EventStoreError(QStringLiteral("The file <b>is</b> busy."));
    };
    ReminderSyncService failingService(failing, clock);
    auto clearing =
        std::make_shared<RemindersSettingsViewModel>(failingService, logStore, clock, tasks);
    RemindersPageModel page(RemindersPageModel::Services{config, appState, confirmations,
                                                         fileAccess, pauses, clearing});
    // With the confirmation skipped, confirmClearReminders starts the clearing at once and returns
    // no request, which is what the EXPECT_FALSE below relies on.
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);

    EXPECT_FALSE(page.confirmClearReminders());
    QTRY_COMPARE(tasks.running(), 0);

    // The markup in the error must come through letter for letter, neither stripped nor escaped.
    EXPECT_EQ(clearing->clearResult(), QStringLiteral("Failed: The file <b>is</b> busy."));
    EXPECT_FALSE(logStore.entries().first().success);
    EXPECT_EQ(titles(), everything);
    // A removal left pending in the store would be written by the next commit from anywhere.
    // Committing here and finding all titles again shows that the first removal was undone.
    store.commit();
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, AFullLogKeepsTwoHundredWithTheNewEntryOnTop)
{
    // Fills the log to its limit, so the entry of the clearing has to push one out.
    for (int index = 0; index < LogStore::maxEntries; ++index)
        logStore.add(LogEntry::make(clock.now(), LogCategory::booking,
                                    QStringLiteral("old %1").arg(index), QString(), true));
    // The last entry is the oldest, here "old 0". It must be the one that drops out.
    const QString oldest = logStore.entries().last().summary;
    clear(model, false);

    EXPECT_EQ(logStore.entries().size(), LogStore::maxEntries);
    EXPECT_EQ(logStore.entries().first().summary, LogSummary::clearRemindersCleared(2));
    EXPECT_NE(logStore.entries().last().summary, oldest);
}

TEST_F(ClearRemindersTest, AClearingOutlivesItsPageAndStillWritesItsEntry)
{
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    // Watches the view model without keeping it alive.
    std::weak_ptr<RemindersSettingsViewModel> alive;
    {
        auto clearing =
            std::make_shared<RemindersSettingsViewModel>(service, logStore, clock, tasks);
        alive = clearing;
        RemindersPageModel page(RemindersPageModel::Services{config, appState, confirmations,
                                                             fileAccess, pauses, clearing});
        page.setClearIncludeCompleted(true);
        // The page and the local pointer go out of scope right after this call, so from then on
        // only the running task can keep the view model alive.
        page.confirmClearReminders();
    }
    QTRY_COMPARE(tasks.running(), 0);
    // Once the task is done nothing may still own the view model; a leftover reference would show
    // here.
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(logStore.entries().first().summary, LogSummary::clearRemindersCleared(3));
    EXPECT_EQ(titles(), texts({"Restring paddle"}));
}

// Tests the page without running a clearing. The access object passed in lets a test set the
// permission directly.
class ClearConfirmation : public RemindersPageFixture
{
protected:
    std::unique_ptr<RemindersPageModel> page = makeModel(access);
};

TEST_F(ClearConfirmation, TheRequestFollowsTheIncludeSwitch)
{
    // The confirmation is not skipped here, so the call only returns a request to show. The empty
    // log at the end proves that neither call started a clearing.
    const std::optional<ConfirmationRequest> off = page->confirmClearReminders();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->kind, ConfirmationPreferenceStore::Kind::clearReminders);
    EXPECT_EQ(off->title, QStringLiteral("Clear all pickleball reminders?"));
    EXPECT_EQ(off->message,
              QStringLiteral("Removes every reminder in your Pickleball lists (completed ones "
                             "stay). The next sync creates them again for upcoming sessions. You "
                             "can undo it from Logs."));
    EXPECT_EQ(off->confirmTitle, QStringLiteral("Clear Reminders"));
    EXPECT_TRUE(off->isDestructive);

    page->setClearIncludeCompleted(true);
    const std::optional<ConfirmationRequest> on = page->confirmClearReminders();
    ASSERT_TRUE(on);
    EXPECT_EQ(on->message,
              QStringLiteral("Removes every reminder in your Pickleball lists, including completed "
                             "ones. The next sync creates them again for upcoming sessions. You "
                             "can undo it from Logs."));
    EXPECT_TRUE(logStore.entries().isEmpty());
}

TEST_F(ClearConfirmation, TheClearButtonNeedsFullAccessAndAnIdleClearing)
{
    EXPECT_TRUE(page->canClear());
    EXPECT_EQ(page->clearButtonTitle(), QStringLiteral("Clear All Pickleball Reminders"));
    access.setStatus(EntityType::reminder, AuthorizationStatus::writeOnly);
    // The page works from the status it last read, so the change above shows only after a refresh.
    page->access().refresh();
    EXPECT_FALSE(page->canClear());
}

} // namespace
