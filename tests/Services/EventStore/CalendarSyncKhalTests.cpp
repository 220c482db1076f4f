/*
 * Checks the synced calendar folder through other programs: khal lists the events, and a Python
 * script with the icalendar package reads their alarms. Each test first syncs, since that creates
 * the calendars khal discovers, and then compares khal's lines with the booked sessions. One test
 * also adds an event with khal itself and syncs again, to see that only the program's own event
 * goes. The tests need khal and the Python package installed on the machine.
 */
#include "Platform/EventStore/EventStore.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Used for the gym, for the TZ variable and for khal's configuration. They have to agree, because
// the expected lines hold Denver wall-clock times.
const QString denver = QStringLiteral("America/Denver");

// The calendar sync writing into the calendar folder, read back by khal running in Denver with
// every calendar of the local account discovered by its `displayname`.
class CalendarSyncKhal : public ::testing::Test
{
protected:
    // Denver is on daylight time on the dates used here, six hours behind UTC: `utc(12, 18)` is
    // noon on 12 March.
    static QDateTime utc(int day, int hour)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
    }

    static Session booked(const QString &id, const QDateTime &start, const QString &club,
                          std::optional<int> waitlistPosition = std::nullopt)
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("1496");
        made.name = QStringLiteral("Open Play 3.0-3.5");
        made.sessionType = QStringLiteral("allLevels");
        made.location = QStringLiteral("Court 3, ") + club;
        made.startTimestamp = start.toMSecsSinceEpoch();
        made.endTimestamp = start.addSecs(90 * 60).toMSecsSinceEpoch();
        made.booked = true;
        made.waitlistPosition = waitlistPosition;
        return made;
    }

    CalendarSyncService::SyncOptions options(bool groupByLocation) const
    {
        CalendarSyncService::SyncOptions made;
        made.gymTimezone = denver;
        made.homeLocation = QStringLiteral("Nettleholt");
        made.groupByLocation = groupByLocation;
        made.reservationsFetched = true;
        // Lets the last test remove an event whose session is already over.
        made.removePastEvents = true;
        return made;
    }

    QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        // Starting from the system environment keeps PATH, so khal is found by name. HOME then
        // points at the temporary home, away from the user's own khal files.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), denver);
        environment.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        const bool finished = process.waitForFinished(60'000);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failure or the 60 second limit the output so far is still returned, with the program's
        // error text in the message.
        EXPECT_TRUE(finished && process.exitCode() == 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return output;
    }

    QString khal(const QStringList &arguments)
    {
        const QString config = home.filePath(QStringLiteral("khal.conf"));
        // The file is written anew for each call. The three-argument `arg` replaces %1 to %3 in
        // one pass, and formats such as %H:%M stay as they are because no digit follows the
        // percent sign. Each folder under root/local becomes one calendar.
        EXPECT_TRUE(TestFiles::write(
            config, QStringLiteral("[calendars]\n[[programs]]\npath = %1/local/*\ntype = discover\n"
                                   "[locale]\nlocal_timezone = %2\ndefault_timezone = %2\n"
                                   "timeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                   "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                   "longdatetimeformat = %Y-%m-%d %H:%M\n[sqlite]\npath = %3\n")
                        .arg(root, denver, home.filePath(QStringLiteral("khal.db")))
                        .toUtf8()));
        return run(QStringLiteral("khal"), QStringList{QStringLiteral("-c"), config} + arguments);
    }

    QString listed()
    {
        // One line per event, its fields split by bars. The day format is empty, so callers skip
        // empty lines when they split the output.
        return khal({QStringLiteral("list"), QStringLiteral("--day-format"), QString(),
                     QStringLiteral("--format"),
                     QStringLiteral("{calendar}|{start}|{title}|{alarm-symbol}"),
                     QStringLiteral("2026-03-12"), QStringLiteral("2026-03-14")});
    }

    // The alarm offsets of every item file, read by an iCalendar reader of another program.
    QString alarmOffsets()
    {
        // The pattern's three levels are account, calendar folder and item file. Each file prints
        // one line with its alarm offsets in seconds; negative means before the start.
        return run(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import glob, icalendar, sys\n"
                            "for path in sorted(glob.glob(sys.argv[1] + '/*/*/*.ics')):\n"
                            "    item = icalendar.Calendar.from_ical(open(path, 'rb').read())\n"
                            "    print(*[int(a.decoded('TRIGGER').total_seconds())\n"
                            "            for a in item.walk('VALARM')])\n"),
             root});
    }

    // The order follows what each member needs: the store takes the root and access, the service
    // takes the store, settings and clock.
    TemporaryHome home;
    QString root = EventStore::defaultRootPath();
    InMemoryEventStoreAccess access;
    EventStore store{root, access};
    ManualClock clock{utc(10, 18)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    CalendarSyncService service{store, defaults, clock};
};

TEST_F(CalendarSyncKhal, ListsEachBookedSessionInItsClubCalendarWithBothAlarms)
{
    const Session atHome = booked(QStringLiteral("n1"), utc(12, 18), QStringLiteral("Nettleholt"));
    // 02:00 UTC on the 13th is 20:00 on the 12th in Denver, so this session crosses the date line
    // between the two zones. The 2 is its waitlist position, which has to show in the title.
    const Session away = booked(QStringLiteral("p1"), utc(13, 2), QStringLiteral("Pallisridge"), 2);
    service.sync({atHome, away}, options(true));

    const QStringList lines = listed().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(
        QStringLiteral("Pickleball @ Nettleholt|2026-03-12 12:00|3.0-3.5 | Mar 12, 12–1:30PM")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(
        lines.at(1).startsWith(QStringLiteral("Pickleball @ Pallisridge|2026-03-12 20:00|")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("(⏳ 2/?)"))) << lines.at(1).toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("| ⏰"))) << line.toStdString();
    // -7500 seconds is 2 hours 5 minutes before the start and -300 is 5 minutes. The two lines are
    // equal, so the order in which the files are read does not matter.
    EXPECT_EQ(alarmOffsets(), QStringLiteral("-7500 -300\n-7500 -300\n"));
}

TEST_F(CalendarSyncKhal, WithoutGroupingOneCalendarNamedPickleball)
{
    service.sync({booked(QStringLiteral("n1"), utc(12, 18), QStringLiteral("Nettleholt")),
                  booked(QStringLiteral("p1"), utc(13, 2), QStringLiteral("Pallisridge"))},
                 options(false));
    const QStringList lines = listed().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The bar directly after the name shows that no club was added to it.
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Pickleball|"))) << line.toStdString();
}

TEST_F(CalendarSyncKhal, AnEventAddedWithKhalIsNeverTouched)
{
    const Session atHome = booked(QStringLiteral("n1"), utc(12, 18), QStringLiteral("Nettleholt"));
    service.sync({atHome}, options(true));
    // Khal adds to the calendar by its display name, so the sync above must have created it. This
    // event has no session marker in its notes.
    khal({QStringLiteral("new"), QStringLiteral("-a"), QStringLiteral("Pickleball @ Nettleholt"),
          QStringLiteral("2026-03-12"), QStringLiteral("08:00"), QStringLiteral("09:00"),
          QStringLiteral("Stretching")});
    QMap<QString, QByteArray> before;
    for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before.insert(path, file.readAll());
    }
    ASSERT_EQ(before.size(), 2);

    // The booking is gone: the program's own event goes, the member's stays as it was.
    clock.set(utc(12, 20));
    const auto result = service.sync({}, options(true));

    EXPECT_EQ(result.deleted, 1);
    const QString after = listed();
    EXPECT_TRUE(
        after.contains(QStringLiteral("Pickleball @ Nettleholt|2026-03-12 08:00|Stretching")))
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("Open Play"))) << after.toStdString();
    // Counts files that still exist with the same bytes. The deleted item fails to open and is not
    // counted, which leaves khal's file as the one match.
    int unchanged = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile file(it.key());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == it.value())
            ++unchanged;
    }
    EXPECT_EQ(unchanged, 1);
}

} // namespace
