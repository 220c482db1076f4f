/*
 * Runs the calendar sync over real .ics files under a temporary home, then checks its counts, its
 * warnings and what is left on disk. A test brings the folder into some state, by a sync or by
 * writing a file straight into it, passes a list of sessions to the service and reads the folder
 * back. A session is tied to its file by the vc-session-id marker in the event's text, so files
 * are looked up by that marker and not by name. Where a test needs the view of a newly started
 * program, it builds a second store and service over the same root, access and defaults.
 */
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStoreTestSupport.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Stores/LogCapture.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/ManualClock.h"
#include "support/QtPrinting.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The calendar sync over the real calendar folder, faced with files that earlier versions and
// other programs left there.
class CalendarSyncStoreFault : public ::testing::Test
{
protected:
    // Days fall in March 2026. The hour must stay within 0 to 23, as QTime is invalid beyond that;
    // session() also asks for hour + 1, so its callers can go up to 22.
    static QDateTime utc(int day, int hour)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
    }

    // The gym's zone is Denver although the sessions are built in UTC. The tests look for UTC in
    // the files: hour 19 must appear as T190000Z, not as a Denver wall time.
    static CalendarSyncService::SyncOptions options()
    {
        CalendarSyncService::SyncOptions made;
        made.gymTimezone = QStringLiteral("America/Denver");
        made.homeLocation = QStringLiteral("Nettleholt");
        made.groupByLocation = true;
        made.reservationsFetched = true;
        return made;
    }

    // A booked session of one hour on 12 March, two days after the fixture's clock. Sessions
    // differ in id, place and hour alone, so title and type cannot tell two of them apart; the id
    // has to.
    static Session session(const QString &id, const QString &location, int hour)
    {
        Session made;
        made.id = id;
        made.name = QStringLiteral("Open Play");
        made.sessionType = QStringLiteral("allLevels");
        made.location = location;
        made.startTimestamp = utc(12, hour).toMSecsSinceEpoch();
        made.endTimestamp = utc(12, hour + 1).toMSecsSinceEpoch();
        made.booked = true;
        return made;
    }

    // QDirIterator promises no order, so the paths are sorted. That lets a test compare two
    // listings directly as a check that no file was added, removed or renamed.
    QStringList itemFiles() const
    {
        QStringList found;
        for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next();
        found.sort();
        return found;
    }

    // The one program calendar's folder, made by a first sync.
    QString calendarFolder()
    {
        // Call this before anything else is synced: it expects exactly one new event and takes the
        // folder of the first file found. It also means that the fixture's service has already
        // been through one sync when the test adds its own files. EXPECT is used because ASSERT
        // cannot return from a function with a result.
        EXPECT_EQ(service
                      .sync({session(QStringLiteral("first"), QStringLiteral("Nettleholt"), 8)},
                            options())
                      .created,
                  1);
        return QFileInfo(itemFiles().first()).absolutePath();
    }

    // The item file of the session's event.
    QString fileOf(const QString &sessionId) const
    {
        // The line end belongs to the search text, so that s1 does not match the file of s10. The
        // search runs over the raw bytes, so it finds a marker that ends its line and is not
        // folded. Without a match the path is empty.
        for (const QString &file : itemFiles()) {
            if (TestFiles::read(file).contains(
                    QByteArray("vc-session-id:" + sessionId.toUtf8() + "\r\n")))
                return file;
        }
        return {};
    }

    // iCalendar breaks long lines with CRLF and a space. Taking these out lets a test search for a
    // whole property even where the writer broke it; real line ends stay, since no space follows
    // them.
    static QString unfolded(const QString &path)
    {
        return QString::fromUtf8(TestFiles::read(path)).replace(QStringLiteral("\r\n "), QString());
    }

    // The order of these members matters. They are built from top to bottom, so the temporary home
    // exists before the default root path is asked for and before the defaults file is placed in
    // it. The service comes last because it uses the store, the defaults and the clock, and it is
    // therefore destroyed first.
    TemporaryHome home;
    QString root = EventStore::defaultRootPath();
    InMemoryEventStoreAccess access;
    EventStore store{root, access};
    ManualClock clock{utc(10, 18)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    CalendarSyncService service{store, defaults, clock};
};

TEST_F(CalendarSyncStoreFault, AnEventWithoutLocationFollowsItsSessionAndLaterGetsOne)
{
    ASSERT_EQ(service.sync({session(QStringLiteral("s1"), QString(), 18)}, options()).created, 1);
    // A session without a place must leave the property out altogether; an empty LOCATION line
    // would fail here too.
    EXPECT_FALSE(unfolded(fileOf(QStringLiteral("s1"))).contains(QStringLiteral("LOCATION")));

    // A new store reads the file as another start of the program would.
    EventStore reopened(root, access);
    CalendarSyncService restarted(reopened, defaults, clock);
    CalendarSyncService::SyncResult moved =
        restarted.sync({session(QStringLiteral("s1"), QString(), 19)}, options());
    EXPECT_EQ(moved.updated, 1);
    EXPECT_TRUE(unfolded(fileOf(QStringLiteral("s1")))
                    .contains(QStringLiteral("DTSTART:20260312T190000Z")));

    // The hour stays at 19 as in the sync before, so the one update counted here can come from the
    // new place alone.
    const CalendarSyncService::SyncResult located = restarted.sync(
        {session(QStringLiteral("s1"), QStringLiteral("Court 3, Nettleholt"), 19)}, options());
    EXPECT_EQ(located.updated, 1);
    // Nothing stands before the arrow, because the event had no location until now.
    EXPECT_TRUE(located.details.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("location: → Court 3, Nettleholt")))
        << located.details.join(QLatin1Char('\n')).toStdString();
    // iCalendar text values escape a comma with a backslash, so the place reads differently in the
    // file than in the session.
    EXPECT_TRUE(unfolded(fileOf(QStringLiteral("s1")))
                    .contains(QStringLiteral("LOCATION:Court 3\\, Nettleholt")));
}

TEST_F(CalendarSyncStoreFault, AnEventAnEarlierVersionWroteWithAnEmptyLocationHeals)
{
    const QString folder = calendarFolder();
    const QString file = folder + QStringLiteral("/4F1B0C3E-0000-4000-8000-000000000001.ics");
    // Written behind the back of a service that has already synced this folder, so the next sync
    // has to notice a file it did not make. The event carries the marker of s1 and starts at
    // 18:00.
    ASSERT_TRUE(TestFiles::write(
        file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ondrel//Ondrel//EN\r\nBEGIN:VEVENT\r\n"
              "UID:4F1B0C3E-0000-4000-8000-000000000001\r\nSUMMARY:Open Play\r\nLOCATION:\r\n"
              "DESCRIPTION:vc-session-id:s1\r\nDTSTART:20260312T180000Z\r\n"
              "DTEND:20260312T190000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    // Capturing starts after the setup, so the check for no warnings covers the sync under test
    // alone.
    LogCapture capture;

    const CalendarSyncService::SyncResult result =
        service.sync({session(QStringLiteral("first"), QStringLiteral("Nettleholt"), 8),
                      session(QStringLiteral("s1"), QString(), 19)},
                     options());

    // The update is s1 going from 18:00 to 19:00. With nothing created and two files in total, the
    // event found in the folder was taken over and not doubled.
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(itemFiles().size(), 2);
    const QString text = unfolded(fileOf(QStringLiteral("s1")));
    EXPECT_TRUE(text.contains(QStringLiteral("DTSTART:20260312T190000Z")));
    EXPECT_FALSE(text.contains(QStringLiteral("LOCATION")));
    // libical notes what it could not parse as X-LIC-ERROR properties; rewriting the event must
    // not leave such a note in the file.
    EXPECT_FALSE(text.contains(QStringLiteral("X-LIC-ERROR")));
    EXPECT_TRUE(capture.warnings().isEmpty())
        << capture.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CalendarSyncStoreFault, AnEventWithAnotherProgramsUnreadablePartGivesOneWarningALaunch)
{
    const QString folder = calendarFolder();
    const QString file = folder + QStringLiteral("/near.ics");
    const QByteArray contents =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\nBEGIN:VEVENT\r\n"
        "UID:near\r\nSUMMARY:Open Play\r\nDESCRIPTION:vc-session-id:s1\r\n"
        "DTSTART:20260312T180000Z\r\nDTEND:20260312T190000Z\r\nSTYLED-DESCRIPTION:<b>x</b>\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // The file says 18:00 while the session below asks for 19:00, so each sync meets a difference
    // it could want to write. The byte comparison at the end shows that the file stays as it was
    // regardless.
    ASSERT_TRUE(TestFiles::write(file, contents));
    const QList<Session> sessions = {
        session(QStringLiteral("first"), QStringLiteral("Nettleholt"), 8),
        session(QStringLiteral("s1"), QStringLiteral("Nettleholt"), 19)};

    for (int round = 0; round < 2; ++round) {
        // A new capture in each round starts the count from zero, while the fixture's service
        // lives on through both rounds.
        LogCapture capture;
        EventStore reopened(root, access);
        CalendarSyncService restarted(reopened, defaults, clock);
        restarted.sync(sessions, options());
        service.sync(sessions, options());
        // One line from the program started now, and one from the other in its first sync only.
        EXPECT_EQ(capture.warnings().size(), round == 0 ? 2 : 1)
            << capture.warnings().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(TestFiles::read(file), contents);
}

// 1 GB of holes: no disk is used, and the file reads as a gigabyte of zeros.
bool writeSparse(const QString &path, qint64 size)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    if (descriptor < 0)
        return false;
    // Stretching the file with ftruncate writes no data. The 17 bytes put at its start are the 15
    // letters of BEGIN:VCALENDAR and the line end, so the file begins like a calendar; a short
    // write counts as failure.
    const bool written = ::ftruncate(descriptor, size) == 0 &&
                         ::pwrite(descriptor, "BEGIN:VCALENDAR\r\n", 17, 0) == 17;
    // The close stands first so that it runs even when the writing failed, and its own failure is
    // reported as well.
    return ::close(descriptor) == 0 && written;
}

// On Linux this is the process's highest resident size so far, in kilobytes. It does not go down
// when memory is freed, so a difference between two calls shows only growth beyond the earlier
// peak.
long peakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(CalendarSyncStoreFault, LargeForeignFilesAreSkippedUntouchedWithoutReadingThem)
{
    const QString folder = calendarFolder();
    const QByteArray header = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:%1\r\nDTSTART:20260312T100000Z\r\nDESCRIPTION:";
    const QByteArray footer = "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QByteArray eight = QByteArray(header).replace("%1", "eight");
    // Each turn adds 75 bytes: 70 letters, an escaped newline, and a fold of CRLF and space.
    // Reaching 8 MiB takes nearly 112 thousand folded lines, all of them one DESCRIPTION.
    for (int line = 0; eight.size() < 8 * 1024 * 1024; ++line)
        eight += QByteArray(70, 'e') + "\\n\r\n ";
    eight += footer;
    // The opposite shape: 2 MiB in a single line without any fold.
    const QByteArray unfoldedLine =
        QByteArray(header).replace("%1", "line") + QByteArray(2 * 1024 * 1024, 'l') + footer;
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/eight.ics"), eight));
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/line.ics"), unfoldedLine));
    const QString sparse = folder + QStringLiteral("/sparse.ics");
    ASSERT_TRUE(writeSparse(sparse, qint64(1) << 30));
    struct stat sparseBefore
    {};
    // Size and modification time stand in for the contents of this file, since comparing a
    // gigabyte of bytes would need the very memory that the test limits.
    ASSERT_EQ(::stat(QFile::encodeName(sparse).constData(), &sparseBefore), 0);
    // Taken after the large byte arrays are built, so that they count towards the starting peak
    // and not towards the syncs.
    const long peakBefore = peakResidentKilobytes();
    const QList<Session> sessions = {
        session(QStringLiteral("first"), QStringLiteral("Nettleholt"), 8),
        session(QStringLiteral("s2"), QStringLiteral("Nettleholt"), 12)};

    for (int round = 0; round < 2; ++round) {
        LogCapture capture;
        service.sync(sessions, options());
        // A second look at the same folder within the round; together with the sync it may still
        // give just one line for each file.
        service.reconcileEventCalendars(true);
        // Each file is listed once a launch, however often the syncs look at the folder.
        const QStringList warnings = capture.warnings();
        for (const char *name : {"eight.ics", "line.ics", "sparse.ics"})
            EXPECT_EQ(warnings.filter(QString::fromLatin1(name) + QStringLiteral(" in ")).size(),
                      round == 0 ? 1 : 0)
                << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("too large")),
                  round == 0);
    }
    // The three foreign files and the events of the sessions first and s2.
    EXPECT_EQ(itemFiles().size(), 5);
    // The limit is 150 MiB, far below the 1 GiB of the sparse file, so loading that file whole
    // would break it. The check stands before the reads below, which use memory of their own.
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 150 * 1024);
    EXPECT_EQ(TestFiles::read(folder + QStringLiteral("/eight.ics")), eight);
    EXPECT_EQ(TestFiles::read(folder + QStringLiteral("/line.ics")), unfoldedLine);
    struct stat sparseAfter
    {};
    ASSERT_EQ(::stat(QFile::encodeName(sparse).constData(), &sparseAfter), 0);
    EXPECT_EQ(sparseAfter.st_size, sparseBefore.st_size);
    EXPECT_EQ(sparseAfter.st_mtim.tv_nsec, sparseBefore.st_mtim.tv_nsec);
    EXPECT_EQ(sparseAfter.st_mtim.tv_sec, sparseBefore.st_mtim.tv_sec);
}

// A calendar program added a large attachment to the event of a booked session.
TEST_F(CalendarSyncStoreFault, AnOwnEventGrownPastTheLimitStaysTheOnlyOneAndUntouched)
{
    QList<Session> sessions = {session(QStringLiteral("first"), QStringLiteral("Nettleholt"), 8),
                               session(QStringLiteral("s1"), QStringLiteral("Nettleholt"), 19)};
    ASSERT_EQ(service.sync(sessions, options()).created, 2);
    const QString file = fileOf(QStringLiteral("s1"));
    // The attachment goes into the file the sync itself wrote, so the session still has its event
    // there, only in a file that is now too large.
    const QByteArray grown = withAttachment(TestFiles::read(file), 1'200'000);
    ASSERT_TRUE(TestFiles::write(file, grown));
    const QStringList before = itemFiles();
    LogCapture capture;

    const CalendarSyncService::SyncResult unchanged = service.sync(sessions, options());
    // The club moves the session: its event cannot follow, but it is not made again either.
    sessions.last().startTimestamp = utc(12, 20).toMSecsSinceEpoch();
    sessions.last().endTimestamp = utc(12, 21).toMSecsSinceEpoch();
    const CalendarSyncService::SyncResult moved = service.sync(sessions, options());

    EXPECT_EQ(unchanged.created, 0);
    EXPECT_EQ(moved.created, 0);
    EXPECT_EQ(itemFiles(), before);
    EXPECT_EQ(TestFiles::read(file), grown);
    const QStringList warnings = capture.warnings();
    // The capture spans both syncs, so the second one must not repeat the warning, even though it
    // has a change it cannot write.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QFileInfo(file).fileName() + QStringLiteral(" in ")));
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("too large")));
}

// Two copies of the program on one profile, each with a runtime folder of its own, as on a home
// folder shared by two computers: their syncs meet in the calendar folder.
TEST_F(CalendarSyncStoreFault, TwoCopiesSyncingAtOnceMakeEachEventOnce)
{
    constexpr int sessionCount = 40;
    QList<Session> sessions;
    for (int index = 0; index < sessionCount; ++index) {
        // Hours run from 0 to 19, and the second twenty start a minute later, so no two sessions
        // share a start: index 25 begins at 05:01.
        Session made = session(QStringLiteral("shared-%1").arg(index), QStringLiteral("Nettleholt"),
                               index % 20);
        made.startTimestamp += qint64(index / 20) * 60'000;
        sessions << made;
    }
    // The parent gets the child's process id back at once. The child does not return from here: it
    // leaves through _exit, so that it neither runs the rest of the test nor destroys the fixture
    // and with it the temporary home that the parent still uses.
    const auto syncInChild = [&](int copy, int startPipe) {
        const pid_t child = fork();
        if (child != 0)
            return child;
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime-%1").arg(copy)).toUtf8());
        char go = 0;
        // The child waits here until the parent has forked both copies, so that the two syncs
        // start as close together as possible.
        if (::read(startPipe, &go, 1) != 1)
            _exit(3);
        EventStore own(root, access);
        UserDefaults ownDefaults(home.filePath(QStringLiteral("defaults-%1.json").arg(copy)));
        CalendarSyncService copyService(own, ownDefaults, clock);
        try {
            copyService.sync(sessions, options());
        } catch (const EventStoreError &error) {
            // The exit code carries the outcome to the parent: 0 for synced, 2 for refused because
            // of the other copy, 1 for any other error. Code 3 above means that the start signal
            // did not arrive.
            _exit(error.description().startsWith(QStringLiteral("Another copy of Ondrel")) ? 2 : 1);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    };

    for (int round = 0; round < 3; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        const pid_t first = syncInChild(0, start[0]);
        const pid_t second = syncInChild(1, start[0]);
        // One byte for each child, as each reads exactly one.
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t child : {first, second}) {
            int status = 0;
            // Both children must have ended before the folder is counted, or a file could still
            // appear during the count.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // Synced, or refused with the clear message after waiting its turn.
            EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)
                << "copy ended with " << WEXITSTATUS(status);
        }
        QHash<QString, int> perSession;
        QSet<QString> folders;
        for (const QString &file : itemFiles()) {
            folders.insert(QFileInfo(file).absolutePath());
            const QString text = unfolded(file);
            const qsizetype marker = text.indexOf(QStringLiteral("vc-session-id:"));
            ASSERT_GE(marker, 0);
            // The marker is 14 characters long, and the id runs from there to the end of its line.
            // Counting by id reveals a session that got two files, which a plain file count could
            // not tell from a missing one.
            ++perSession[text.mid(marker + 14).section(QLatin1Char('\r'), 0, 0)];
        }
        // This holds even if one copy was refused, as the other must then have written all forty.
        EXPECT_EQ(perSession.size(), sessionCount) << "round " << round;
        for (auto count = perSession.cbegin(); count != perSession.cend(); ++count)
            EXPECT_EQ(count.value(), 1) << count.key().toStdString() << " in round " << round;
        EXPECT_EQ(folders.size(), 1) << "round " << round;
        // The next round moves every session, so both copies have changes to write again.
        for (Session &moved : sessions) {
            // Half an hour later. The list changes in the parent, and the children of the next
            // round get it with the memory they inherit from fork.
            moved.startTimestamp += 1'800'000;
            moved.endTimestamp += 1'800'000;
        }
    }
}

} // namespace
