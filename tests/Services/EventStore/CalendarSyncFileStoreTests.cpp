/*
 * Runs the calendar sync against the file-backed store in a temporary home, then judges it by the
 * files it leaves behind. Session text, event identifiers and undo snapshots carry line breaks or
 * path-like parts, and some item files are cut short or hold more than one event. Two kinds of
 * check are used: one test parses the written item with libical, while two others compare a full
 * picture of the home before and after a call. Those pictures must be taken once the extra files
 * are in place, or the test's own writes would count as changes. The last test looks at which
 * single files are left.
 */
#include "Platform/BackgroundFileWriter.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/ManualClock.h"
#include "support/QtPrinting.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>

#include <libical/ical.h>

#include <gtest/gtest.h>

namespace {

// The arguments go in unescaped, so callers must pass text that is already valid iCalendar. The
// comma in LOCATION shows the rule: it needs a backslash in the file. The block ends in a line
// break so that several can be joined directly.
QByteArray veventBody(const QByteArray &uid, const QByteArray &notes)
{
    return "BEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260301T000000Z\r\nDTSTART:20260312T180000Z\r\n"
           "DTEND:20260312T193000Z\r\nSUMMARY:Open Play\r\nLOCATION:Court 3\\, Nettleholt\r\n"
           "DESCRIPTION:" +
           notes + "\r\nEND:VEVENT\r\n";
}

// The closing line is appended straight after `components`, which therefore has to end with its
// own line break.
QByteArray calendarFile(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n" + components +
           "END:VCALENDAR\r\n";
}

QByteArray vevent(const QByteArray &uid, const QByteArray &notes)
{
    return calendarFile(veventBody(uid, notes));
}

// A valid calendar object with no VEVENT in it, for a file the sync has to leave in place though
// it holds no event.
const QByteArray vtodo = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n"
                         "BEGIN:VTODO\r\nUID:todo1\r\nDTSTAMP:20260301T000000Z\r\n"
                         "SUMMARY:Buy balls\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

// The calendar sync over the calendar folder, fed with text and identifiers from outside.
class CalendarSyncFileStore : public ::testing::Test
{
protected:
    static QDateTime utc(int day, int hour)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
    }

    CalendarSyncService::SyncOptions options() const
    {
        CalendarSyncService::SyncOptions made;
        made.gymTimezone = QStringLiteral("America/Denver");
        made.homeLocation = QStringLiteral("Nettleholt");
        // Grouping is what makes the tests expect a calendar named "Pickleball @ Nettleholt"
        // instead of plain "Pickleball".
        made.groupByLocation = true;
        made.reservationsFetched = true;
        return made;
    }

    // Every file below the temporary home with its contents.
    QMap<QString, QByteArray> files() const
    {
        // A settings file still being replaced would show its temporary sibling.
        BackgroundFileWriter::shared().waitForAll();
        QMap<QString, QByteArray> found;
        for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            // The sync also records booking history in the settings, so this file may change while
            // the calendar files stay the same. Leaving it out keeps the comparison to calendar
            // data.
            if (path.endsWith(QStringLiteral("defaults.json")))
                continue;
            QFile file(path);
            // A file that cannot be opened still gets an entry, with empty contents, so its path
            // takes part in the comparison.
            found.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return found;
    }

    QStringList itemFiles() const
    {
        // Searches the whole root, so an item written to an unexpected folder is counted too. The
        // iterator promises no order; tests use the first entry only where a single item is
        // expected.
        QStringList found;
        for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next();
        return found;
    }

    // Members are built from top to bottom, so the order matters: the store takes the root and the
    // access object, and the service takes the store, the settings and the clock. They are
    // destroyed in reverse, the service first.
    TemporaryHome home;
    QString root = EventStore::defaultRootPath();
    InMemoryEventStoreAccess access;
    EventStore store{root, access};
    ManualClock clock{utc(10, 18)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    CalendarSyncService service{store, defaults, clock};
};

TEST_F(CalendarSyncFileStore, TextFromTheClubCannotAddProperties)
{
    Session session;
    session.id = QStringLiteral("n1");
    // The break followed by a property name would start a new ATTENDEE line if the title were
    // written as it is. The location below tries the same with a bare line feed and a second
    // DTSTART.
    session.name = QStringLiteral("Open Play\r\nATTENDEE:mailto:someone@example.com");
    session.sessionType = QStringLiteral("allLevels");
    session.location = QStringLiteral("Court 3, Nettleholt\nDTSTART:19700101T000000Z");
    session.startTimestamp = utc(12, 18).toMSecsSinceEpoch();
    session.endTimestamp = utc(12, 19).toMSecsSinceEpoch();
    session.booked = true;

    ASSERT_EQ(service.sync({session}, options()).created, 1);

    const QStringList items = itemFiles();
    ASSERT_EQ(items.size(), 1);
    QFile file(items.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    icalcomponent *calendar = icalparser_parse_string(bytes.constData());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT), 1);
    icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    // Unescaped text would show up here as one ATTENDEE and two DTSTART properties.
    EXPECT_EQ(icalcomponent_count_properties(event, ICAL_ATTENDEE_PROPERTY), 0);
    EXPECT_EQ(icalcomponent_count_properties(event, ICAL_DTSTART_PROPERTY), 1);
    // Equality with the raw location, line feed included, proves that the text was escaped and not
    // cut: parsing gives back what the club sent.
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_location(event)), session.location);
    EXPECT_TRUE(QString::fromUtf8(icalcomponent_get_summary(event))
                    .contains(QStringLiteral("ATTENDEE:mailto:someone@example.com")));
    icalcomponent_free(calendar);

    // The calendar's name is one line inside its own folder.
    const QString folder = QFileInfo(items.first()).absolutePath();
    QFile name(folder + QStringLiteral("/displayname"));
    ASSERT_TRUE(name.open(QIODevice::ReadOnly));
    // Trimming drops a final line break, so the check below finds only breaks inside the name.
    const QByteArray title = name.readAll().trimmed();
    EXPECT_FALSE(title.contains('\n'));
    EXPECT_TRUE(title.startsWith("Pickleball @ Nettleholt"));
    // The folder has to lie in the local account's directory, whatever the location text
    // contained.
    EXPECT_TRUE(folder.startsWith(root + QStringLiteral("/local/")));
}

TEST_F(CalendarSyncFileStore, IdentifiersFromTheLogNeverBecomePaths)
{
    Session session;
    session.id = QStringLiteral("n1");
    session.name = QStringLiteral("Open Play");
    session.location = QStringLiteral("Court 3, Nettleholt");
    session.startTimestamp = utc(12, 18).toMSecsSinceEpoch();
    session.endTimestamp = utc(12, 19).toMSecsSinceEpoch();
    session.booked = true;
    service.sync({session}, options());
    // Two files are placed where path-like identifiers could lead. Seen from a calendar folder
    // such as root/local/name, "../../x" points at x in the root, as "../x" does from root/local.
    ASSERT_TRUE(TestFiles::write(home.filePath(QStringLiteral("x.ics")), vevent("x", "x")));
    ASSERT_TRUE(TestFiles::write(root + QStringLiteral("/x.ics"), vevent("y", "y")));
    const QMap<QString, QByteArray> before = files();

    service.deleteCalendarEvents({QStringLiteral("../x"), QStringLiteral("../../x"),
                                  QStringLiteral("x"), QStringLiteral("/etc/hostname"),
                                  QStringLiteral("local")});
    // The last field is a note whose session id is itself a relative path. Restoring it must give
    // nothing back and create no file, though the calendar title is a real one.
    const CalendarEventSnapshot forged{QStringLiteral("Pickleball @ Nettleholt"),
                                       QStringLiteral("t"),
                                       utc(12, 18),
                                       utc(12, 19),
                                       std::nullopt,
                                       QStringLiteral("vc-session-id:../../x")};
    EXPECT_TRUE(service.restoreCalendarUpdateSnapshots({forged}).isEmpty());

    // Paths and contents are both compared, so a removed, rewritten or newly created file fails
    // the test.
    EXPECT_EQ(files(), before);
}

TEST_F(CalendarSyncFileStore, UnreadableItemsAreSkippedAndLeftAsTheyAre)
{
    Session session;
    session.id = QStringLiteral("n1");
    session.name = QStringLiteral("Open Play");
    session.location = QStringLiteral("Court 3, Nettleholt");
    session.startTimestamp = utc(12, 18).toMSecsSinceEpoch();
    session.endTimestamp = utc(12, 19).toMSecsSinceEpoch();
    session.booked = true;
    service.sync({session}, options());
    const QString folder = QFileInfo(itemFiles().first()).absolutePath();
    // The first 150 bytes end inside the DTEND line, so the file has neither its note nor any END
    // line.
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/cut.ics"),
                                 vevent("cut", "vc-session-id:gone").left(150)));
    // Two events with different UIDs share one file. Their notes name sessions that are not
    // booked, so a sync that accepted the file would have a reason to delete from it.
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/two.ics"),
                                 calendarFile(veventBody("two", "vc-session-id:gone2") +
                                              veventBody("three", "vc-session-id:gone3"))));
    const QMap<QString, QByteArray> before = files();

    // A day later the session on the 12th is still ahead, so the same booking gives the sync
    // nothing to create, update or remove.
    clock.set(utc(11, 18));
    const auto result = service.sync({session}, options());

    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.created + result.updated, 0);
    EXPECT_EQ(files(), before);
}

TEST_F(CalendarSyncFileStore, ACalendarStillHoldingOtherFilesIsNotRemoved)
{
    // A calendar made by another program in another account: an event of ours, a to-do and a
    // file nobody can read.
    const QString foreign = root + QStringLiteral("/work/pickle");
    // The display name is the title the sync gives its own club calendar, although this folder
    // belongs to the account "work".
    ASSERT_TRUE(
        TestFiles::write(foreign + QStringLiteral("/displayname"), "Pickleball @ Nettleholt"));
    ASSERT_TRUE(TestFiles::write(foreign + QStringLiteral("/ours.ics"),
                                 vevent("ours", "vc-session-id:n1")));
    ASSERT_TRUE(TestFiles::write(foreign + QStringLiteral("/todo.ics"), vtodo));
    ASSERT_TRUE(TestFiles::write(foreign + QStringLiteral("/broken.ics"), "BEGIN:VCALENDAR\r\n"));
    // Preferring the local account makes the calendar under "work" the one whose event has to
    // leave.
    service.setPreferredAccountId(EventStore::localSourceIdentifier);

    EXPECT_EQ(service.reconcileEventCalendars(true), 1);

    EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("/ours.ics")));
    EXPECT_TRUE(QFile::exists(foreign + QStringLiteral("/todo.ics")));
    EXPECT_TRUE(QFile::exists(foreign + QStringLiteral("/broken.ics")));
    // The to-do and the broken file account for two. The third is the session's event, now stored
    // under another path, so it was moved and not lost.
    EXPECT_EQ(itemFiles().size(), 3);
}

} // namespace
