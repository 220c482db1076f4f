/*
 * Kills a process in the middle of a large commit and checks that the next open finds each event
 * once. SetUp fills a calendar and keeps a second one empty, a child rewrites everything and is
 * killed after a random delay, and the parent then opens the folder, which settles the interrupted
 * commit, and compares the events with the identifiers noted at the start. Rounds build on one
 * another: each starts from what the last kill left.
 */
#include "EventStoreTestSupport.h"
#include "support/KilledChild.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

constexpr int itemCount = 300;

// A commit that rewrites every event and moves every fifth one to the other calendar, run in a
// helper process that the test kills.
class EventStoreCrashTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    // On a memory file system where there is one: the kills test the journal, not the disk.
    QTemporaryDir memory{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/ondrel-crash-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/ondrel-crash-XXXXXX")};
    QList<StoreCalendar> calendars;
    QSet<QString> identifiers;

    void SetUp() override
    {
        root = memory.filePath(QStringLiteral("Calendars"));
        EventStore store(root, access);
        for (const QString &title :
             {QStringLiteral("Pickleball"), QStringLiteral("Pickleball @ Elmstead")}) {
            StoreCalendar calendar = store.makeCalendar(std::nullopt);
            calendar.title = title;
            store.saveCalendar(calendar, true);
            calendars.append(calendar);
        }
        for (int index = 0; index < itemCount; ++index) {
            StoreEvent event = store.makeEvent();
            event.calendarId = calendars.first().identifier;
            event.title = QStringLiteral("event %1").arg(index);
            // Days run from 1 to 28, inside the range queried later; index 299 lands on day 20 at
            // 11:00.
            event.startDate = utc(1 + index % 28, index % 24);
            event.endDate = event.startDate.addSecs(3600);
            event.alarms = {StoreAlarm::relative(-300)};
            store.save(event, Span::thisEvent, false);
            identifiers.insert(event.identifier);
        }
        store.commit();
    }

    void rewriteAll(int round)
    {
        EventStore store(root, access);
        QList<StoreEvent> events =
            store.events(store.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));
        for (qsizetype index = 0; index < events.size(); ++index) {
            StoreEvent &event = events[index];
            event.title = QStringLiteral("event round %1").arg(round);
            // Even rounds aim at the first calendar, odd rounds at the second. A move adds a file
            // in one folder and deletes one in another, which is where a kill could lose or double
            // an event.
            if (index % 5 == 0)
                event.calendarId = calendars.at(round % 2).identifier;
            store.save(event, Span::thisEvent, false);
        }
        store.commit();
    }

    // Runs one rewrite in a child process, killed after `delay` unless it finished; the time it
    // ran.
    std::chrono::microseconds rewriteInChild(int round, std::chrono::microseconds delay)
    {
        return KilledChild::run(delay, [&] { rewriteAll(round); });
    }

    // Every file parses, and every event is there exactly once, also after the next open.
    void expectEveryEventOnce(int round)
    {
        EventStore store(root, access);
        const QList<StoreEvent> events =
            store.events(store.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));
        QHash<QString, int> files;
        for (const QString &file : itemFiles()) {
            const QByteArray bytes = read(path(file));
            ASSERT_TRUE(parses(bytes)) << "round " << round << ": " << file.toStdString();
            const qsizetype uid = bytes.indexOf("UID:");
            // The value starts 4 bytes after the match and runs to the carriage return: a match at
            // 100 and a return at 107 give 107 - 100 - 4 = 3 bytes.
            ++files[QString::fromUtf8(bytes.mid(uid + 4, bytes.indexOf('\r', uid) - uid - 4))];
        }
        QSet<QString> seen;
        for (const StoreEvent &event : events)
            seen.insert(event.identifier);
        // The set finds a lost or unknown event but hides a doubled one, so the events and the
        // files for each identifier are counted as well.
        EXPECT_EQ(seen, identifiers) << "round " << round;
        EXPECT_EQ(events.size(), itemCount) << "round " << round;
        for (auto count = files.constBegin(); count != files.constEnd(); ++count)
            EXPECT_EQ(count.value(), 1) << "round " << round << ": " << count.key().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
    }
};

TEST_F(EventStoreCrashTest, AKillAtAnyMomentOfACommitLosesAndDoublesNothing)
{
    // The delay is far longer than the work should take, so round 0 can finish and give the length
    // of a whole commit.
    const std::chrono::microseconds whole = rewriteInChild(0, std::chrono::seconds(60));
    expectEveryEventOnce(0);

    std::mt19937 random(11);
    // Delays go up to 1.2 times that length: with 50 ms measured, from 0 to 60 ms, so a kill may
    // also come after the end. The fixed seed repeats the same sequence of draws.
    std::uniform_int_distribution<qint64> moment(0, whole.count() * 6 / 5);
    QElapsedTimer budget;
    budget.start();
    int round = 1;
    // The first 10 rounds do not depend on the time; rounds 11 to 30 start only while less than 3
    // seconds have passed.
    for (; round <= 30 && (round <= 10 || budget.elapsed() < 3000); ++round) {
        rewriteInChild(round, std::chrono::microseconds(moment(random)));
        expectEveryEventOnce(round);
        // An ASSERT in the helper ends only the helper; without this check the loop would go on
        // over a broken folder.
        if (HasFailure())
            break;
    }
    // After a break, round still names the failed round, so round - 1 counts the ones that held.
    RecordProperty("rounds", round - 1);
}

} // namespace
