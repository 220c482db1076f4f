/*
 * Kills a reminder sync at random moments and checks that the files on disk still hold one
 * reminder for each session. SetUp fills the folder with round 0, round 1 runs in a child process
 * to measure how long a sync takes, and the later rounds are cut off at a random point of that
 * time. Rounds build on each other: each starts from the files the one before left behind, so a
 * broken state is caught right after the round that caused it.
 */
#include "Platform/EventStoreTestSupport.h"

#include "Models/Session.h"
#include "Platform/IcuDateTime.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "support/KilledChild.h"
#include "support/ManualClock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

constexpr int sessionCount = 300;

// A reminder sync that rewrites all 300 reminders, run in a child process that the test kills.
class ReminderSyncCrashTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    void SetUp() override
    {
        options.lookAheadDays = 14;
        options.offsetMinutes = 5;
        options.gymTimezone = QStringLiteral("America/Denver");
        options.homeLocation = QStringLiteral("Nettleholt");
        options.groupByLocation = true;
        syncRound(0);
    }

    // Each round moves every booking opening, so every reminder is rewritten; every third session
    // is at another club, so its reminder sits in a second list.
    QList<Session> sessions(int round) const
    {
        QList<Session> made;
        for (int index = 0; index < sessionCount; ++index) {
            Session session;
            session.id = QStringLiteral("s%1").arg(index);
            session.clubId = QStringLiteral("1496");
            session.name = QStringLiteral("Open Play 3.0-3.5");
            session.sessionType = QStringLiteral("optionalSmall");
            session.location =
                index % 3 == 0 ? QStringLiteral("Pallisridge") : QStringLiteral("Nettleholt");
            // Starts run from 200 hours to just under 300 hours ahead, inside the 14-day
            // (336-hour) look-ahead, so no session drops out of the sync.
            const QDateTime start = clock.now().addSecs(200 * 3600 + index * 1200);
            session.startTimestamp = start.toMSecsSinceEpoch();
            session.endTimestamp = start.addSecs(3600).toMSecsSinceEpoch();
            // Neighbouring rounds differ by at least ten minutes: round 6 adds 3600 seconds, round
            // 7 adds 0 again. The earliest opening is still 10 hours away, so every booking is yet
            // to open.
            session.bookingOpensAt =
                IcuDateTime::iso8601(start.addSecs(-190 * 3600 + (round % 7) * 600));
            made.append(session);
        }
        return made;
    }

    void syncRound(int round)
    {
        // A new store and service per round, so a round knows nothing but what is on disk.
        EventStore store(root, access);
        ReminderSyncService service(store, clock);
        QCoro::waitFor(service.sync(sessions(round), options));
    }

    // Runs one round in a child process, killed after `delay` unless it finished; the time it ran.
    std::chrono::microseconds syncInChild(int round, std::chrono::microseconds delay)
    {
        return KilledChild::run(delay, [&] { syncRound(round); });
    }

    // Every file parses, and every session has exactly one reminder after the next open.
    void expectEveryReminderOnce(int round)
    {
        // This loop runs before the store is opened, so it sees the files as the killed child left
        // them.
        for (const QString &file : itemFiles())
            ASSERT_TRUE(parses(read(path(file))))
                << "round " << round << ": " << file.toStdString();
        EventStore store(root, access);
        const QList<StoreReminder> reminders =
            QCoro::waitFor(store.fetchReminders(store.predicateForReminders(std::nullopt)));
        QHash<QString, int> perSession;
        for (const StoreReminder &reminder : reminders)
            ++perSession[ReminderNotes::extractId(reminder.notes.value_or(QString()))
                             .value_or(QString())];
        EXPECT_EQ(itemFiles().size(), sessionCount) << "round " << round;
        EXPECT_EQ(perSession.size(), sessionCount) << "round " << round;
        for (auto count = perSession.constBegin(); count != perSession.constEnd(); ++count)
            EXPECT_EQ(count.value(), 1) << "round " << round << ": " << count.key().toStdString();
    }

    ManualClock clock;
    ReminderSyncService::SyncOptions options;
};

TEST_F(ReminderSyncCrashTest, AKillAtAnyMomentOfASyncLosesAndDoublesNoReminder)
{
    // The 60-second limit is there to let round 1 finish; its time sets the range of the kills
    // below.
    const std::chrono::microseconds whole = syncInChild(1, std::chrono::seconds(60));
    expectEveryReminderOnce(1);

    std::mt19937 random(12);
    // The range reaches a fifth past the measured time, so a kill can also fall at the very end or
    // come after the sync is done.
    std::uniform_int_distribution<qint64> moment(0, whole.count() * 6 / 5);
    QElapsedTimer budget;
    budget.start();
    int round = 2;
    // Rounds 2 to 7 run however slow the machine is; further ones, up to 40, start only within the
    // first four seconds.
    for (; round <= 40 && (round <= 7 || budget.elapsed() < 4000); ++round) {
        syncInChild(round, std::chrono::microseconds(moment(random)));
        expectEveryReminderOnce(round);
        if (HasFailure())
            break;
    }
    RecordProperty("rounds", round - 2);
}

} // namespace
