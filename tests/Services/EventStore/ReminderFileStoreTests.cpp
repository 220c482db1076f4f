#include "Models/Session.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "Stores/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ReminderStoreWrapper.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The sync's result, or none when it failed: waiting for it alone would never end on an error.
QCoro::Task<std::optional<ReminderSyncService::SyncResult>>
syncOrNothing(ReminderSyncService *service, QList<Session> sessions,
              ReminderSyncService::SyncOptions options)
{
    // Lives in the coroutine's frame, as do the sessions and options taken by value, so they last
    // while the sync is suspended. The service comes as a pointer and must outlive the task.
    const RunContext context;
    try {
        co_return co_await service->sync(sessions, options, context);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// The reminder sync over the calendar folder, read and changed by todoman as a member would.
class ReminderFileStore : public ::testing::Test
{
protected:
    static inline const QString zone = QStringLiteral("America/Denver");
    static constexpr qint64 hour = 3600;

    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("todoman")).isEmpty())
            << "todoman is not installed (scripts/install-deps)";
        access.request(EntityType::reminder);
        options.lookAheadDays = 14;
        options.offsetMinutes = 5;
        options.gymTimezone = zone;
        options.homeLocation = QStringLiteral("Nettleholt");
        options.groupByLocation = true;
        QFile config(home.filePath(QStringLiteral("todoman.py")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("path = \"%1/*/*\"\ndate_format = \"%Y-%m-%d\"\n"
                                    "time_format = \"%H:%M\"\ncache_path = \"%2\"\n")
                         .arg(root, home.filePath(QStringLiteral("todoman.sqlite")))
                         .toUtf8());
    }

    // 10 days out at the Denver club: booking opens 3 Jan 2025 at 7:00 AM there.
    Session session(const QString &id) const
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("1496");
        made.name = QStringLiteral("Open Play 3.0-3.5");
        made.sessionType = QStringLiteral("optionalSmall");
        made.location = QStringLiteral("Nettleholt");
        // The clock stands at 1 Jan 2025, 12:00 UTC. The start is 240 hours later, on 11 Jan, and
        // booking opens 190 hours before that, at 14:00 UTC on 3 Jan, which is 7:00 in Denver.
        // With the offset of five minutes the reminder is due at 6:55.
        const QDateTime start = clock.now().addSecs(240 * hour);
        made.startTimestamp = start.toMSecsSinceEpoch();
        made.endTimestamp = start.addSecs(90 * 60).toMSecsSinceEpoch();
        made.bookingOpensAt = IcuDateTime::iso8601(start.addSecs(-190 * hour));
        return made;
    }

    ReminderSyncService::SyncResult sync(const QList<Session> &sessions)
    {
        return QCoro::waitFor(service.sync(sessions, options));
    }

    // todoman's output; fails the test when it does not exit cleanly.
    QString todoman(const QStringList &arguments, const QString &editor = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), zone);
        environment.insert(QStringLiteral("HOME"), home.path());
        if (!editor.isEmpty())
            environment.insert(QStringLiteral("EDITOR"), editor);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("todoman"),
                      QStringList{QStringLiteral("--config"),
                                  home.filePath(QStringLiteral("todoman.py")),
                                  QStringLiteral("--color"), QStringLiteral("never")} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(30'000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // todoman's own number of the task with this summary.
    std::optional<int> todomanId(const QString &summaryStart)
    {
        // Status ANY includes completed tasks, and the porcelain output is JSON. The first match
        // wins, so a test should have only one task whose summary begins this way.
        const QJsonArray tasks =
            QJsonDocument::fromJson(todoman({QStringLiteral("--porcelain"), QStringLiteral("list"),
                                             QStringLiteral("--status"), QStringLiteral("ANY")})
                                        .toUtf8())
                .array();
        for (const QJsonValue &task : tasks) {
            if (task[QStringLiteral("summary")].toString().startsWith(summaryStart))
                return task[QStringLiteral("id")].toInt();
        }
        return std::nullopt;
    }

    QStringList icsFiles() const
    {
        QStringList files;
        QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // The directory iterator promises no order, and sorting makes two listings comparable.
        files.sort();
        return files;
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so comparing a missing file with its
        // expected bytes fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString listFolder(const QString &title) const
    {
        QDirIterator it(root, {QStringLiteral("displayname")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A list's title is the text of the displayname file in its folder; trimming drops a
            // line break at the end. Without a match the result is an empty string.
            if (QString::fromUtf8(contents(path)).trimmed() == title)
                return QFileInfo(path).absolutePath();
        }
        return {};
    }

    // Comes first because the paths below are built from it, and so is destroyed last, after the
    // stores that use the folder.
    TemporaryHome home;
    ManualClock clock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    ReminderSyncService service{store, clock};
    ReminderSyncService::SyncOptions options;
};

TEST_F(ReminderFileStore, TodomanShowsEachReminderWithItsTitleAndDueTimeInTheClubsZone)
{
    const ReminderSyncService::SyncResult result =
        sync({session(QStringLiteral("s1")), session(QStringLiteral("s2"))});
    ASSERT_EQ(result.created, 2);

    const QString listed = todoman({QStringLiteral("list")});

    // Both sessions open at the same moment, so the due time and the title each appear twice, once
    // per reminder.
    EXPECT_EQ(listed.count(QStringLiteral("2025-01-03 06:55")), 2) << listed.toStdString();
    EXPECT_EQ(listed.count(QStringLiteral("Book: 3.0-3.5")), 2) << listed.toStdString();
    // With groupByLocation both reminders share one list named after the location, so its folder
    // holds two files.
    EXPECT_EQ(QDir(listFolder(QStringLiteral("Pickleball @ Nettleholt")))
                  .entryList({QStringLiteral("*.ics")})
                  .size(),
              2);
}

TEST_F(ReminderFileStore, SecondSyncOverTheFolderFindsNothingToChange)
{
    QList<Session> sessions;
    for (const QString &club : {QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                                QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")}) {
        // Four clubs make four lists, and the second sync must find each reminder again in its
        // own. A value that did not survive being written and read back would show up as a change.
        Session made = session(QStringLiteral("at-") + club);
        made.location = club;
        sessions.append(made);
    }
    ASSERT_EQ(sync(sessions).created, 4);

    const ReminderSyncService::SyncResult again = sync(sessions);

    EXPECT_TRUE(again.details.isEmpty()) << again.details.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(service.recentlyUpdatedReminderSnapshots().isEmpty());
}

TEST_F(ReminderFileStore, ReminderCompletedInTodomanCountsAsCompleted)
{
    sync({session(QStringLiteral("s1"))});
    const std::optional<int> id = todomanId(QStringLiteral("Book: "));
    ASSERT_TRUE(id);

    todoman({QStringLiteral("done"), QString::number(*id)});

    // The service that wrote the reminder is asked, so its store has to notice that the file was
    // changed from outside.
    EXPECT_EQ(QCoro::waitFor(service.completedSessionIds()), QSet<QString>{QStringLiteral("s1")});
}

// The member ticks the reminder off in todoman while the sync, which has read the lists and means
// to move the reminder's due time, lets the window have its turn: the sync reads again and writes
// over nothing the member did.
TEST_F(ReminderFileStore, AReminderTickedOffBetweenTheSyncsReadAndItsWriteStaysTickedOff)
{
    sync({session(QStringLiteral("s1"))});
    const std::optional<int> id = todomanId(QStringLiteral("Book: "));
    ASSERT_TRUE(id);
    // The second service works on the same store through a wrapper with a hook, which lets the
    // test step into the middle of a sync.
    ReminderStoreWrapper wrapped{store};
    ReminderSyncService wrappedService{wrapped, clock};
    wrapped.afterFirstFetch = [&] {
        QTimer::singleShot(0, [&] { todoman({QStringLiteral("done"), QString::number(*id)}); });
    };
    // Moves the due time from 6:55 to 6:50, so that the sync has something to write.
    options.offsetMinutes = 10;

    const std::optional<ReminderSyncService::SyncResult> result =
        QCoro::waitFor(syncOrNothing(&wrappedService, {session(QStringLiteral("s1"))}, options));

    ASSERT_TRUE(result) << "the sync failed";
    EXPECT_EQ(result->unwritten, 0);
    EXPECT_EQ(QCoro::waitFor(service.completedSessionIds()), QSet<QString>{QStringLiteral("s1")});
}

TEST_F(ReminderFileStore, TodoMadeInTodomanWithoutTheMarkerIsNeverTouched)
{
    sync({session(QStringLiteral("s1"))});
    todoman({QStringLiteral("new"), QStringLiteral("--list"),
             QStringLiteral("Pickleball @ Nettleholt"), QStringLiteral("Buy new balls")});
    const QStringList before = icsFiles();
    ASSERT_EQ(before.size(), 2);
    QString own;
    for (const QString &path : before) {
        if (!contents(path).contains("vc-session-id"))
            own = path;
    }
    const QByteArray ownBytes = contents(own);

    // With no sessions given, the sync itself removes the reminder of s1, which is why the
    // clearing after it finds nothing and returns 0. Both calls pass over the member's to-do,
    // which must keep its exact bytes.
    sync({});
    EXPECT_EQ(QCoro::waitFor(service.clearAllPickleballReminders(true)), 0);

    EXPECT_EQ(icsFiles(), QStringList{own});
    EXPECT_EQ(contents(own), ownBytes);
}

// The backslashes in the editor command shrink twice: four in the source are two in the command,
// and sed writes one. The file then holds a backslash followed by n, which is how iCalendar
// escapes a line break inside a description.
TEST_F(ReminderFileStore, MembersLinesWrittenInTodomanSurviveARewriteBelowABlankLine)
{
    Session made = session(QStringLiteral("s1"));
    sync({made});
    const std::optional<int> id = todomanId(QStringLiteral("Book: "));
    ASSERT_TRUE(id);
    // The member's editor puts a line of their own at the top of the description.
    todoman({QStringLiteral("edit"), QStringLiteral("--raw"), QString::number(*id)},
            QStringLiteral("sed -i -e 's/^DESCRIPTION:/DESCRIPTION:Bring water\\\\n/'"));

    // Booking now opens an hour later, at 8:00, so the due time becomes 7:55 and the sync has to
    // rewrite the reminder the member edited.
    made.bookingOpensAt = IcuDateTime::iso8601(made.bookingOpensDate()->addSecs(3600));
    EXPECT_EQ(sync({made}).updated, 1);

    const QString shown = todoman({QStringLiteral("show"), QString::number(*id)});
    // The member's line stood at the top, but the rewrite puts the sync's own text first, ending
    // with the marker, and the member's line after a blank one.
    EXPECT_TRUE(shown.contains(QStringLiteral("vc-session-id:s1\n\nBring water")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2025-01-03 07:55"))) << shown.toStdString();
}

TEST_F(ReminderFileStore, ReminderWithAPropertyTheStoreCannotReadIsNeverRewritten)
{
    // Starts before the first sync, so the one warning expected at the end is the total for both.
    LogCapture capture;
    const Session made = session(QStringLiteral("s1"));
    sync({made});
    const QString folder = listFolder(QStringLiteral("Pickleball @ Nettleholt"));
    ASSERT_FALSE(folder.isEmpty());
    // Another program added a proximity alarm (RFC 9074) that libical reads back as an error.
    const QString planted = folder + QStringLiteral("/planted-proximity.ics");
    // The due time, 13:55 UTC, is 6:55 in Denver and already right, but the title is not the one
    // the sync gives to s2. A reminder that could be read would therefore be due for an update.
    const QByteArray fixture =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VTODO\r\nUID:planted-proximity\r\nDTSTAMP:20250101T120000Z\r\n"
        "SUMMARY:Book: old title\r\n"
        "DESCRIPTION:vc-session-id:s2\r\n"
        "DUE:20250103T135500Z\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Arrive\r\n"
        "TRIGGER;VALUE=DATE-TIME:20250103T135500Z\r\n"
        "PROXIMITY:ARRIVE\r\nEND:VALARM\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(TestFiles::write(planted, fixture));
    Session second = session(QStringLiteral("s2"));

    const ReminderSyncService::SyncResult result = sync({made, second});

    // The exact bytes show that the file was left alone, and the empty details show that the sync
    // did not put a second reminder for s2 beside it.
    EXPECT_EQ(contents(planted), fixture);
    EXPECT_EQ(result.updated, 0);
    EXPECT_TRUE(result.details.isEmpty());
    // Flushed first so that the warnings counted below are complete.
    LogCapture::log().flush();
    EXPECT_EQ(capture.warnings().size(), 1)
        << capture.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
