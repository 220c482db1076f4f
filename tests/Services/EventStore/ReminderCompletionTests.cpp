/*
 * Checks how ReminderSyncService completes reminders kept as files in a calendar folder: how much
 * it reads, and what it does when a file has changed since it last looked. The service works
 * through a counting wrapper around one EventStore, while the tests inspect and change the folder
 * through further EventStore objects on the same root, so they see what was written and not what
 * the service remembers. SetUp fills the folder with forty reminders through a real sync. Both
 * tests first complete s0, which lets the service learn where the reminders are, and then complete
 * others.
 */
#include "Models/Session.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "support/ForwardingReminderStore.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Counts the calls that look at every reminder or every list.
class CountingReminderStore final : public ForwardingReminderStore
{
public:
    using ForwardingReminderStore::ForwardingReminderStore;

    QList<StoreCalendar> calendars(EntityType type) override
    {
        // Counted before the call is passed on, so a look that fails counts too.
        ++wholeLooks;
        return ForwardingReminderStore::calendars(type);
    }
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        ++wholeLooks;
        return ForwardingReminderStore::fetchReminders(std::move(predicate));
    }

    int wholeLooks = 0;
};

// Completing the reminders of booked sessions in a calendar folder of many reminders, as the
// bookings of one run do one after another.
class ReminderCompletion : public ::testing::Test
{
public:
    // The last start, 240 + 39 = 279 hours ahead, must stay inside the look-ahead of 14 days (336
    // hours), or the sync in SetUp would not create a reminder for every session.
    static constexpr int sessionCount = 40;

    void SetUp() override
    {
        access.request(EntityType::reminder);
        options.lookAheadDays = 14;
        options.offsetMinutes = 5;
        options.gymTimezone = QStringLiteral("America/Denver");
        options.homeLocation = QStringLiteral("Nettleholt");
        QList<Session> sessions;
        for (int index = 0; index < sessionCount; ++index)
            sessions.append(session(QStringLiteral("s%1").arg(index), index));
        // A fatal failure here makes gtest skip the test body, so the tests can rely on one
        // reminder per session.
        ASSERT_EQ(QCoro::waitFor(service.sync(sessions, options)).created, sessionCount);
    }

    Session session(const QString &id, int index) const
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("1496");
        made.name = QStringLiteral("Open Play 3.0-3.5");
        made.location = QStringLiteral("Nettleholt");
        // Starts lie an hour apart. Booking opens 190 hours before the start, so in 50 hours for
        // index 0 and in 89 hours for index 39; the due times, five minutes earlier, are all still
        // to come.
        const QDateTime start = clock.now().addSecs((240 + index) * 3600);
        made.startTimestamp = start.toMSecsSinceEpoch();
        made.endTimestamp = start.addSecs(90 * 60).toMSecsSinceEpoch();
        made.bookingOpensAt = IcuDateTime::iso8601(start.addSecs(-190 * 3600));
        return made;
    }

    void complete(const QString &sessionId) { QCoro::waitFor(service.markCompleted(sessionId)); }

    // The session's reminder as a new reading of the folder finds it.
    std::optional<StoreReminder> reminderOf(const QString &sessionId)
    {
        // A fresh store on the same root bypasses the counting wrapper, so this search leaves
        // wholeLooks as it is.
        EventStore reader(root, access);
        for (const StoreReminder &reminder : reader.reminders(reader.predicateForReminders({}))) {
            if (reminder.notes && ReminderNotes::extractId(*reminder.notes) == sessionId)
                return reminder;
        }
        return std::nullopt;
    }

    bool isCompleted(const QString &sessionId)
    {
        const std::optional<StoreReminder> reminder = reminderOf(sessionId);
        return reminder && reminder->completed;
    }

    // What another program does to the reminder's file.
    void changeElsewhere(const QString &sessionId,
                         const std::function<void(StoreReminder &)> &change)
    {
        EventStore other(root, access);
        // The session must have a reminder, since the result of reminderOf is used without a
        // check. The reminder is loaded again here so that the store that saves it is also the one
        // that read it.
        std::optional<StoreReminder> reminder = other.reminder(reminderOf(sessionId)->identifier);
        // A failure leaves just this helper; the calling test goes on with the failure recorded.
        ASSERT_TRUE(reminder);
        change(*reminder);
        other.save(*reminder, true);
    }

    // Members are built in this order, several from those above them, and destroyed in reverse, so
    // the temporary folder outlives the stores that use it.
    TemporaryHome home;
    ManualClock clock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore files{root, access};
    CountingReminderStore store{files};
    ReminderSyncService service{store, clock};
    ReminderSyncService::SyncOptions options;
};

TEST_F(ReminderCompletion, LaterCompletionsReadOnlyTheirOwnReminder)
{
    complete(QStringLiteral("s0"));
    // The first completion may look at everything to find the reminders; from here on no whole
    // look is allowed.
    store.wholeLooks = 0;

    for (int index = 1; index < sessionCount; ++index)
        complete(QStringLiteral("s%1").arg(index));

    EXPECT_EQ(store.wholeLooks, 0);
    for (int index = 0; index < sessionCount; ++index)
        EXPECT_TRUE(isCompleted(QStringLiteral("s%1").arg(index))) << index;
}

struct ChangeCase
{
    // Becomes part of the test's name, so gtest needs it to be plain letters and digits and
    // different for each case.
    const char *name;
    // What another program does to the reminder of "s1" after the service learnt where it is.
    std::function<void(ReminderCompletion &)> change;
    // The session whose reminder ends up completed, if any.
    std::optional<const char *> completed;
};

class ReminderChangedElsewhere : public ReminderCompletion,
                                 public ::testing::WithParamInterface<ChangeCase>
{};

TEST_P(ReminderChangedElsewhere, IsCompletedAsItNowIs)
{
    complete(QStringLiteral("s0"));
    GetParam().change(*this);

    complete(QStringLiteral("s1"));

    if (!GetParam().completed) {
        EXPECT_FALSE(isCompleted(QStringLiteral("s1")));
    }
    if (const std::optional<const char *> session = GetParam().completed) {
        const std::optional<StoreReminder> reminder = reminderOf(QString::fromLatin1(*session));
        ASSERT_TRUE(reminder);
        EXPECT_TRUE(reminder->completed);
        // The edited title must survive: saving a copy remembered from before the change would
        // bring the old title back.
        EXPECT_EQ(reminder->title, QStringLiteral("Book: edited elsewhere"));
    }
    // In the givenToAnotherSession case the file that belonged to s1 now carries s99, so
    // completing s1 must leave it open. In the other cases no reminder has that id.
    EXPECT_FALSE(isCompleted(QStringLiteral("s99")));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReminderChangedElsewhere,
    ::testing::Values(
        ChangeCase{"edited",
                   [](ReminderCompletion &test) {
                       test.changeElsewhere(QStringLiteral("s1"), [](StoreReminder &reminder) {
                           reminder.title = QStringLiteral("Book: edited elsewhere");
                       });
                   },
                   "s1"},
        ChangeCase{"removed",
                   [](ReminderCompletion &test) {
                       EventStore other(test.root, test.access);
                       other.remove(*test.reminderOf(QStringLiteral("s1")), true);
                   },
                   std::nullopt},
        ChangeCase{"givenToAnotherSession",
                   [](ReminderCompletion &test) {
                       test.changeElsewhere(QStringLiteral("s1"), [](StoreReminder &reminder) {
                           reminder.notes = ReminderNotes::makeNotes(
                               QStringLiteral("Tue"), QStringLiteral("Sat"), QStringLiteral("s99"));
                       });
                   },
                   std::nullopt}),
    [](const ::testing::TestParamInfo<ChangeCase> &change) {
        return std::string(change.param.name);
    });

} // namespace
