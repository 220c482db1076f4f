#include "EventStoreTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// On the dates used here, 4 to 7 March 2026, this zone is five hours behind UTC, so 23:30 UTC
// reads as 18:30. Dates from 8 March on would be four hours behind and need other expected times.
const QString newYork = QStringLiteral("America/New_York");

// khal and todoman pointed at the store's folders with their own configuration, run in New York.
class EventStoreInteropTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    // Base classes are constructed before members, so root and access are ready when the store
    // takes them.
    EventStore store{root, access};

    StoreCalendar newCalendar(const QString &title, EntityType type)
    {
        StoreCalendar calendar = store.makeCalendar(std::nullopt);
        calendar.title = title;
        calendar.entityType = type;
        store.saveCalendar(calendar, true);
        return calendar;
    }

    // Matches on the id in each folder's metadata file, so it depends on neither the title nor how
    // folders are named. Gives an empty string when no folder carries the id.
    QString folderOf(const StoreCalendar &calendar)
    {
        for (const QString &name :
             QDir(path(QStringLiteral("local"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = path(QStringLiteral("local/") + name);
            if (TestFiles::readObject(folder + QStringLiteral("/ondrel.json"))
                    .value(QStringLiteral("id")) == calendar.identifier)
                return folder;
        }
        return {};
    }

    // Blocks until the program ends, for at most 60 seconds, and returns its standard output even
    // after a failure. It uses EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value. HOME points into the temporary home, so a user's own settings are not
    // picked up there.
    QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), newYork);
        environment.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        const bool finished = process.waitForFinished(60'000);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(finished && process.exitCode() == 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return output;
    }

    QString khal(const QString &folder, const QStringList &arguments)
    {
        // Written anew for each call, with %1 as the folder, %2 as the zone in both places and %3
        // as khal's database. The %H, %M, %Y, %m and %d stay as they are, since arg() replaces
        // only a percent sign followed by a digit. The calendar is called pickleball in khal
        // whatever its title is, and that is the name to pass with -a.
        const QString config = home.filePath(QStringLiteral("khal.conf"));
        EXPECT_TRUE(TestFiles::write(
            config, QStringLiteral("[calendars]\n[[pickleball]]\npath = %1\ntype = calendar\n"
                                   "[locale]\nlocal_timezone = %2\ndefault_timezone = %2\n"
                                   "timeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                   "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                   "longdatetimeformat = %Y-%m-%d %H:%M\n[sqlite]\npath = %3\n")
                        .arg(folder, newYork, home.filePath(QStringLiteral("khal.db")))
                        .toUtf8()));
        return run(QStringLiteral("khal"), QStringList{QStringLiteral("-c"), config} + arguments);
    }

    QString todoman(const QStringList &arguments)
    {
        const QString config = home.filePath(QStringLiteral("todoman.py"));
        EXPECT_TRUE(TestFiles::write(
            config, QStringLiteral("path = \"%1/local/*\"\ncache_path = \"%2\"\n"
                                   "date_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n")
                        .arg(root, home.filePath(QStringLiteral("todoman.db")))
                        .toUtf8()));
        return run(QStringLiteral("todoman"),
                   QStringList{QStringLiteral("-c"), config} + arguments);
    }

    // Output that is not a JSON array gives an empty array here rather than an error, so callers
    // check the size before they index into it.
    QJsonArray todomanTasks(const QStringList &extra = {})
    {
        return QJsonDocument::fromJson(
                   todoman(QStringList{QStringLiteral("--porcelain"), QStringLiteral("list")} +
                           extra)
                       .toUtf8())
            .array();
    }
};

TEST_F(EventStoreInteropTest, KhalListsTheEventsTheStoreWrites)
{
    const StoreCalendar calendar =
        newCalendar(QStringLiteral("Pickleball @ Elmstead"), EntityType::event);
    // The first event runs from 23:30 to 01:00 UTC, which is 18:30 to 20:00 on the 4th in New
    // York; the second from 14:00 UTC is 09:00 to 10:30 on the 5th. The comma in the first title
    // is escaped in the file and has to come out plain in khal.
    for (const auto &[title, start] : {std::pair(QStringLiteral("Open Play, 3.5+"), utc(4, 23, 30)),
                                       std::pair(QStringLiteral("Drills"), utc(5, 14))}) {
        StoreEvent event = store.makeEvent();
        event.calendarId = calendar.identifier;
        event.title = title;
        event.startDate = start;
        event.endDate = start.addSecs(5400);
        event.alarms = {StoreAlarm::relative(-7500), StoreAlarm::relative(-300)};
        store.save(event, Span::thisEvent);
    }

    const QString listed =
        khal(folderOf(calendar), {QStringLiteral("list"), QStringLiteral("--format"),
                                  QStringLiteral("{start} {end} {title} [{alarm-symbol}]"),
                                  QStringLiteral("2026-03-04"), QStringLiteral("2026-03-06")});
    EXPECT_TRUE(
        listed.contains(QStringLiteral("2026-03-04 18:30 2026-03-04 20:00 Open Play, 3.5+ [ ⏰]")))
        << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("2026-03-05 09:00 2026-03-05 10:30 Drills [ ⏰]")))
        << listed.toStdString();
}

TEST_F(EventStoreInteropTest, TheStoreReadsAndEditsWhatKhalWrites)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"), EntityType::event);
    // The times are New York times, so 10:00 to 11:00 has to be read as 15:00 to 16:00 UTC.
    khal(folderOf(calendar),
         {QStringLiteral("new"), QStringLiteral("-a"), QStringLiteral("pickleball"),
          QStringLiteral("2026-03-06"), QStringLiteral("10:00"), QStringLiteral("11:00"),
          QStringLiteral("Added in khal")});

    // The store was opened before khal ran and is not told about the new file; this query has to
    // find it.
    const QList<StoreEvent> events = store.events(
        store.predicateForEvents(utc(6, 0), utc(7, 0), QList<StoreCalendar>{calendar}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().title, QStringLiteral("Added in khal"));
    EXPECT_EQ(events.first().startDate, utc(6, 15));
    EXPECT_EQ(events.first().endDate, utc(6, 16));
    EXPECT_EQ(events.first().timeZone, newYork);

    // Saving an item that khal wrote must change the title and leave the start alone: the listing
    // below still shows 10:00.
    StoreEvent edited = events.first();
    edited.title = QStringLiteral("Edited by Ondrel");
    store.save(edited, Span::thisEvent);
    const QString listed =
        khal(folderOf(calendar),
             {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("{start} {title}"),
              QStringLiteral("2026-03-06"), QStringLiteral("2026-03-07")});
    EXPECT_TRUE(listed.contains(QStringLiteral("2026-03-06 10:00 Edited by Ondrel")))
        << listed.toStdString();
}

TEST_F(EventStoreInteropTest, TodomanShowsRemindersInTheirZoneAndItsCompletionComesBack)
{
    const StoreCalendar list = newCalendar(QStringLiteral("Pickleball"), EntityType::reminder);
    StoreReminder reminder = store.makeReminder();
    reminder.calendarId = list.identifier;
    reminder.title = QStringLiteral("Book: Open Play");
    reminder.notes = QStringLiteral("Session: Wed 3/4 7:00 PM\nvc-session-id:42");
    reminder.dueDateComponents = DateComponents{2026, 3, 4, 7, 0, 0, newYork};
    reminder.alarms = {StoreAlarm::absolute(utc(4, 12))};
    store.save(reminder, true);

    EXPECT_TRUE(todoman({QStringLiteral("list")})
                    .contains(QStringLiteral("2026-03-04 07:00 Book: Open Play")));
    const QJsonArray tasks = todomanTasks();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.at(0)[QStringLiteral("due")].toInteger(), utc(4, 12).toSecsSinceEpoch());
    EXPECT_EQ(tasks.at(0)[QStringLiteral("description")].toString(), *reminder.notes);

    todoman(
        {QStringLiteral("done"), QString::number(tasks.at(0)[QStringLiteral("id")].toInteger())});
    QList<StoreReminder> completed =
        store.reminders(store.predicateForCompletedReminders({}, {}, {}));
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.first().completionDate);
    EXPECT_EQ(completed.first().alarms.size(), 1);

    completed.first().completed = false;
    completed.first().completionDate.reset();
    store.save(completed.first(), true);
    EXPECT_EQ(todomanTasks().size(), 1);
}

TEST_F(EventStoreInteropTest, AToDoMadeInTodomanIsReadInAFolderWithoutOurMetadata)
{
    // Only the bare folder is made, with no displayname or ondrel.json in it.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("local/groceries"))));
    todoman({QStringLiteral("new"), QStringLiteral("-l"), QStringLiteral("groceries"),
             QStringLiteral("--due"), QStringLiteral("2026-03-04 07:00"), QStringLiteral("Milk")});

    // The to-do inside is what there is to show that this is a reminder list, and the title falls
    // back to the folder's name.
    const QList<StoreCalendar> lists = store.calendars(EntityType::reminder);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().title, QStringLiteral("groceries"));
    const QList<StoreReminder> reminders = store.reminders(store.predicateForReminders(lists));
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders.first().title, QStringLiteral("Milk"));
    EXPECT_EQ(reminders.first().dueDate(), utc(4, 12));
    // Reading a folder made elsewhere must not leave a metadata file behind in it.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("local/groceries/ondrel.json"))));
}

} // namespace
