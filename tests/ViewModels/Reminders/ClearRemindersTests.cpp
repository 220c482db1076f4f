#include "RemindersPageFixture.h"

#include "Platform/EventStoreError.h"
#include "Services/EventStore/ReminderError.h"
#include "SessionClassifier/LogSummary.h"
#include "SessionClassifier/ReminderNotes.h"

#include <QCoroTask>

namespace {

// Refuses the second removal it is asked to stage; everything else goes to the real store.
class SecondRemovalFails final : public ReminderEventService
{
public:
    explicit SecondRemovalFails(EventStore &store)
        : m_store(store)
    {}

    bool hasReminderAccess() const override { return m_store.hasReminderAccess(); }
    QList<StoreCalendar> calendars(EntityType type) override { return m_store.calendars(type); }
    std::optional<StoreCalendar> calendar(const QString &identifier) override
    {
        return m_store.calendar(identifier);
    }
    void saveCalendar(StoreCalendar &calendar, bool commit) override
    {
        m_store.saveCalendar(calendar, commit);
    }
    QList<StoreSource> sources() override { return m_store.sources(); }
    ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForReminders(calendars);
    }
    ReminderPredicate predicateForIncompleteReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForIncompleteReminders(start, end, calendars);
    }
    ReminderPredicate predicateForCompletedReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForCompletedReminders(start, end, calendars);
    }
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        return m_store.fetchReminders(std::move(predicate));
    }
    void save(StoreReminder &reminder, bool commit) override { m_store.save(reminder, commit); }
    void remove(const StoreReminder &reminder, bool commit) override
    {
        if (++m_removals == 2)
            throw EventStoreError(QStringLiteral("The file <b>is</b> busy."));
        m_store.remove(reminder, commit);
    }
    void commit() override { m_store.commit(); }
    void reset() override { m_store.reset(); }
    StoreReminder makeReminder() const override { return m_store.makeReminder(); }
    StoreCalendar makeReminderList() override { return m_store.makeReminderList(); }

private:
    EventStore &m_store;
    int m_removals = 0;
};

class ClearRemindersTest : public RemindersPageFixture
{
protected:
    void SetUp() override
    {
        fileAccess.request(EntityType::reminder);
        list = QCoro::waitFor(service.getOrCreateList(QStringLiteral("Nettleholt")));
        addProgramReminder(QStringLiteral("s1"), false);
        addProgramReminder(QStringLiteral("s2"), false);
        addProgramReminder(QStringLiteral("s3"), true);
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

    QStringList titles()
    {
        EventStore fresh(root, fileAccess);
        QStringList result;
        for (const StoreReminder &reminder : fresh.reminders(fresh.predicateForReminders({})))
            result.append(reminder.title.value_or(QString()));
        result.sort();
        return result;
    }

    void clear(RemindersSettingsViewModel &clearing, bool includeCompleted)
    {
        QCoro::waitFor(clearing.clearAllReminders(includeCompleted));
    }

    const QStringList everything = texts(
        {"Book: Open Play s1", "Book: Open Play s2", "Book: Open Play s3", "Restring paddle"});

    StoreCalendar list;
    RemindersSettingsViewModel model{service, logStore, clock};
};

TEST_F(ClearRemindersTest, WithoutCompletedRemovesTheOpenProgramRemindersOnly)
{
    logStore.setPendingReminderUndoCount(9);
    clear(model, false);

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
    LogUndoPayload expected;
    expected.reminderSnapshots = entry.undoPayload->reminderSnapshots;
    EXPECT_EQ(*entry.undoPayload, expected);

    QCoro::waitFor(service.restoreReminderSnapshots(entry.undoPayload->reminderSnapshots));
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, NothingToDeleteWritesAnEntryWithoutUndo)
{
    clear(model, true);
    clear(model, false);

    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.summary, QStringLiteral("Clear Reminders — Nothing to delete"));
    EXPECT_EQ(entry.output, QStringLiteral("Removed 0 reminder(s) (active)."));
    EXPECT_FALSE(entry.undoPayload);
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 0);
    EXPECT_EQ(model.clearResult(), QStringLiteral("Cleared 0 reminder(s)"));
}

TEST_F(ClearRemindersTest, WithoutAccessWritesTheFailedEntry)
{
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
    EXPECT_EQ(logStore.pendingReminderUndoCount(), 4);
    fileAccess.request(EntityType::reminder);
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, AStoreFailingPartWayFromThePageRemovesNothingNowOrAtTheNextCommit)
{
    SecondRemovalFails failing(store);
    ReminderSyncService failingService(failing, clock);
    auto clearing = std::make_shared<RemindersSettingsViewModel>(failingService, logStore, clock);
    RemindersPageModel page(RemindersPageModel::Services{config, appState, confirmations,
                                                         fileAccess, pauses, clearing});
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);

    EXPECT_FALSE(page.confirmClearReminders());
    QTRY_COMPARE(RemindersSettingsViewModel::runningClearings(), 0);

    EXPECT_EQ(clearing->clearResult(), QStringLiteral("Failed: The file <b>is</b> busy."));
    EXPECT_FALSE(logStore.entries().first().success);
    EXPECT_EQ(titles(), everything);
    store.commit();
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearRemindersTest, AFullLogKeepsTwoHundredWithTheNewEntryOnTop)
{
    for (int index = 0; index < LogStore::maxEntries; ++index)
        logStore.add(LogEntry::make(clock.now(), LogCategory::booking,
                                    QStringLiteral("old %1").arg(index), QString(), true));
    const QString oldest = logStore.entries().last().summary;
    clear(model, false);

    EXPECT_EQ(logStore.entries().size(), LogStore::maxEntries);
    EXPECT_EQ(logStore.entries().first().summary, LogSummary::clearRemindersCleared(2));
    EXPECT_NE(logStore.entries().last().summary, oldest);
}

TEST_F(ClearRemindersTest, AClearingOutlivesItsPageAndStillWritesItsEntry)
{
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    std::weak_ptr<RemindersSettingsViewModel> alive;
    {
        auto clearing = std::make_shared<RemindersSettingsViewModel>(service, logStore, clock);
        alive = clearing;
        RemindersPageModel page(RemindersPageModel::Services{config, appState, confirmations,
                                                             fileAccess, pauses, clearing});
        page.setClearIncludeCompleted(true);
        page.confirmClearReminders();
    }
    QTRY_COMPARE(RemindersSettingsViewModel::runningClearings(), 0);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(logStore.entries().first().summary, LogSummary::clearRemindersCleared(3));
    EXPECT_EQ(titles(), texts({"Restring paddle"}));
}

class ClearConfirmation : public RemindersPageFixture
{
protected:
    std::unique_ptr<RemindersPageModel> page = makeModel(access);
};

TEST_F(ClearConfirmation, TheRequestFollowsTheIncludeSwitch)
{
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
    page->access().refresh();
    EXPECT_FALSE(page->canClear());
}

} // namespace
