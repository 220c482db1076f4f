/*
 * Drives an EventStore over a temporary folder tree and checks what it writes, reads, refuses and
 * recovers. Tests change items through the store or directly on disk, then compare the answers of
 * the same store, which keeps an index, with the files or with a second store opened on the same
 * root. Item files lie at account/calendar/name.ics below the root, beside an optional displayname
 * and ondrel.json. Saves made with commit off are staged until commit() writes them together, and
 * a journal in the root lets the next store finish a commit that was cut short.
 */
#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/VdirFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EventStoreTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    // Opened before the test body runs, so files that a test writes by hand appear behind the back
    // of a store that already exists.
    EventStore store{root, access};

    // An account of nullopt puts the calendar into the local account, which is where onlyFolder
    // looks.
    StoreCalendar newCalendar(EventStore &target, const QString &title,
                              EntityType type = EntityType::event,
                              const std::optional<QString> &account = std::nullopt)
    {
        StoreCalendar calendar = target.makeCalendar(account);
        calendar.title = title;
        calendar.entityType = type;
        target.saveCalendar(calendar, true);
        return calendar;
    }

    // Goes through the fixture's store. Each event lasts 5400 seconds, an hour and a half, and has
    // alarms 2 hours 5 minutes and 5 minutes before its start. With commit off nothing reaches the
    // disk until store.commit().
    StoreEvent newEvent(const StoreCalendar &calendar, const QString &title, const QDateTime &start,
                        bool commit = true)
    {
        StoreEvent event = store.makeEvent();
        event.calendarId = calendar.identifier;
        event.title = title;
        event.startDate = start;
        event.endDate = start.addSecs(5400);
        event.notes = QStringLiteral("vc-session-id:") + title;
        event.alarms = {StoreAlarm::relative(-7500), StoreAlarm::relative(-300)};
        store.save(event, Span::thisEvent, commit);
        return event;
    }

    // Covers 1 March up to 31 March 2026, 00:00 UTC, in every calendar. Test events have to lie
    // inside that window to be counted.
    QList<StoreEvent> allEvents(EventStore &target)
    {
        return target.events(target.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));
    }

    // The one calendar folder of the local account.
    QString onlyFolder() const
    {
        // Meant for tests with a single calendar in the local account: value(0) takes the first
        // name listed, whichever that is.
        const QDir local(path(QStringLiteral("local")));
        return local.filePath(local.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0));
    }

    // Looks for the identifier inside the files, in sorted path order. When two files carry the
    // same UID it gives the first of them, and when none does an empty path.
    QString fileOf(const QString &identifier)
    {
        for (const QString &file : itemFiles()) {
            if (read(path(file)).contains(identifier.toUtf8()))
                return path(file);
        }
        return {};
    }
};

TEST_F(EventStoreTest, EventsAreWrittenInUtcWithRelativeAlarmsAndReadBackByANewStore)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball @ Elmstead"));
    const StoreEvent event =
        newEvent(calendar, QStringLiteral("Open Play, line one\nline two"), utc(4, 23, 30));

    // One file exists, in the calendar's folder under local, and it is named after the event's
    // identifier.
    EXPECT_EQ(itemFiles(),
              QStringList(QStringLiteral("local/") +
                          QFileInfo(fileOf(event.identifier)).dir().dirName() + QLatin1Char('/') +
                          event.identifier + QStringLiteral(".ics")));
    // Lines are compared unfolded, since a long property may be broken over several lines in the
    // file.
    const QString text = unfolded(fileOf(event.identifier));
    EXPECT_TRUE(text.contains(QStringLiteral("DTSTART:20260304T233000Z")));
    // 7500 seconds are 7200 plus 300, hence 2 hours and 5 minutes before the start.
    EXPECT_TRUE(text.contains(QStringLiteral("TRIGGER:-PT2H5M")));
    // In iCalendar text a comma is written as backslash comma and a line break as backslash n, so
    // a title with both stays one property.
    EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY:Open Play\\, line one\\nline two")));
    const QString folder = QFileInfo(fileOf(event.identifier)).absolutePath();
    EXPECT_EQ(read(folder + QStringLiteral("/displayname")), "Pickleball @ Elmstead\n");
    EXPECT_EQ(TestFiles::readObject(folder + QStringLiteral("/ondrel.json"))
                  .value(QStringLiteral("entityType")),
              QStringLiteral("event"));

    EventStore reopened(root, access);
    const QList<StoreEvent> events = allEvents(reopened);
    ASSERT_EQ(events.size(), 1);
    // An alarm that was read carries its component and so would not equal the one the test made.
    // The read alarms are copied in before the comparison and their offsets checked separately
    // below.
    StoreEvent expected = event;
    expected.alarms = events.first().alarms; // read back with the components that hold them
    EXPECT_EQ(events.first(), expected);
    ASSERT_EQ(events.first().alarms.size(), 2);
    EXPECT_EQ(events.first().alarms.at(0).relativeOffset, -7500);
    EXPECT_EQ(events.first().alarms.at(1).relativeOffset, -300);
    EXPECT_EQ(reopened.calendars(EntityType::event), QList<StoreCalendar>{calendar});
}

TEST_F(EventStoreTest, RemindersKeepTheirZoneAlarmAndCompletion)
{
    const StoreCalendar list =
        newCalendar(store, QStringLiteral("Pickleball"), EntityType::reminder);
    StoreReminder reminder = store.makeReminder();
    reminder.calendarId = list.identifier;
    reminder.title = QStringLiteral("Book: Open Play");
    reminder.notes = QStringLiteral("Session: Tue 3/4 7:00 PM\nvc-session-id:42");
    reminder.dueDateComponents =
        DateComponents{2026, 3, 4, 7, 0, 0, QStringLiteral("America/New_York")};
    // 12:00 UTC is 07:00 in New York on that day, so the alarm goes off at the due time.
    reminder.alarms = {StoreAlarm::absolute(utc(4, 12))};
    store.save(reminder, true);

    const QString text = unfolded(fileOf(reminder.identifier));
    // Unlike an event's start, the due time is kept as local time with its zone. The file
    // therefore also needs the zone's definition, which the next line looks for; the absolute
    // alarm is in UTC.
    EXPECT_TRUE(text.contains(QStringLiteral("DUE;TZID=America/New_York:20260304T070000")));
    EXPECT_TRUE(text.contains(QStringLiteral("TZID:America/New_York")));
    EXPECT_TRUE(text.contains(QStringLiteral("TRIGGER;VALUE=DATE-TIME:20260304T120000Z")));
    EXPECT_TRUE(text.contains(QStringLiteral("STATUS:NEEDS-ACTION")));

    EventStore reopened(root, access);
    // fetchReminders is a coroutine; waitFor runs the event loop until its result is there.
    QList<StoreReminder> read = QCoro::waitFor(
        reopened.fetchReminders(reopened.predicateForReminders(QList<StoreCalendar>{list})));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().dueDateComponents, reminder.dueDateComponents);
    EXPECT_EQ(read.first().dueDate(), utc(4, 12));
    ASSERT_EQ(read.first().alarms.size(), 1);
    EXPECT_EQ(read.first().alarms.first().absoluteDate, utc(4, 12));

    StoreReminder done = read.first();
    done.completed = true;
    done.completionDate = utc(4, 13);
    reopened.save(done, true);
    EXPECT_TRUE(unfolded(fileOf(reminder.identifier)).contains(QStringLiteral("STATUS:COMPLETED")));
    EXPECT_TRUE(unfolded(fileOf(reminder.identifier))
                    .contains(QStringLiteral("COMPLETED:20260304T130000Z")));
    EXPECT_EQ(reopened.reminders(reopened.predicateForCompletedReminders({}, {}, {})).size(), 1);

    // Reopening takes both steps: the flag brings the status back to NEEDS-ACTION, and the cleared
    // date removes the COMPLETED property.
    done.completed = false;
    done.completionDate.reset();
    reopened.save(done, true);
    const QString reopenedText = unfolded(fileOf(reminder.identifier));
    EXPECT_TRUE(reopenedText.contains(QStringLiteral("STATUS:NEEDS-ACTION")));
    // The leading newline ties the match to the start of a line, so that only a property named
    // COMPLETED counts.
    EXPECT_FALSE(reopenedText.contains(QStringLiteral("\nCOMPLETED:")));
}

TEST_F(EventStoreTest, OneReminderAskedForByIdentifierShowsEveryChangeToItsFile)
{
    const StoreCalendar list =
        newCalendar(store, QStringLiteral("Pickleball"), EntityType::reminder);
    StoreReminder reminder = store.makeReminder();
    reminder.calendarId = list.identifier;
    reminder.title = QStringLiteral("Book: Open Play");
    store.save(reminder, true);
    // An event in another calendar, to show below that asking for a reminder with an event's
    // identifier gives nothing.
    const StoreEvent event = newEvent(newCalendar(store, QStringLiteral("Games")),
                                      QStringLiteral("Open Play"), utc(7, 9));
    const auto fetched = [&](const QString &identifier) {
        return QCoro::waitFor(store.fetchReminder(identifier));
    };

    const std::optional<StoreReminder> found = fetched(reminder.identifier);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QStringLiteral("Book: Open Play"));
    EXPECT_EQ(found->calendarId, list.identifier);
    EXPECT_FALSE(fetched(event.identifier));
    EXPECT_FALSE(fetched(QStringLiteral("unknown")));

    const QString file = fileOf(reminder.identifier);
    // The file is changed on disk without telling the store. The next fetch has to return the new
    // title and not a remembered one.
    ASSERT_TRUE(TestFiles::write(
        file, read(file).replace("SUMMARY:Book: Open Play", "SUMMARY:Edited in todoman")));
    EXPECT_EQ(fetched(reminder.identifier)->title, QStringLiteral("Edited in todoman"));

    // The copy gets its own UID in a file named copy.ics, so finding it proves that the lookup
    // goes by the UID inside the file and not by the file's name.
    const QString copy = QFileInfo(file).absolutePath() + QStringLiteral("/copy.ics");
    ASSERT_TRUE(TestFiles::write(
        copy, read(file).replace(reminder.identifier.toUtf8(), QByteArrayLiteral("COPY-UID"))));
    EXPECT_EQ(fetched(QStringLiteral("COPY-UID"))->title, QStringLiteral("Edited in todoman"));

    ASSERT_TRUE(QFile::remove(file));
    // The copy still exists with the same title, so only the removed file's UID may stop giving a
    // result.
    EXPECT_FALSE(fetched(reminder.identifier));
}

TEST_F(EventStoreTest, AnEditKeepsWhatOtherProgramsAddedToTheItem)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("Open Play"), utc(5, 18));
    QString text = QString::fromUtf8(read(fileOf(event.identifier)));
    // The text goes in just before the event ends: a property the store has no field for, a
    // category, and an audio alarm with an extra property of its own.
    text.replace(QStringLiteral("END:VEVENT"),
                 QStringLiteral("X-KHAL-NOTE:kept\r\nCATEGORIES:sport\r\nBEGIN:VALARM\r\n"
                                "ACTION:AUDIO\r\nTRIGGER:-P1D\r\nX-MEMBER:mine\r\nEND:VALARM\r\n"
                                "END:VEVENT"));
    ASSERT_TRUE(TestFiles::write(fileOf(event.identifier), text.toUtf8()));

    // The event is read again before the edit, so that it holds all three alarms: the two it was
    // made with and the audio one. Saving the older copy would offer the store just two.
    StoreEvent edited = allEvents(store).first();
    ASSERT_EQ(edited.alarms.size(), 3);
    edited.title = QStringLiteral("Open Play | 4.0+");
    edited.startDate = utc(5, 19);
    edited.endDate = utc(5, 20);
    store.save(edited, Span::thisEvent);

    const QString after = unfolded(fileOf(event.identifier));
    EXPECT_TRUE(after.contains(QStringLiteral("X-KHAL-NOTE:kept")));
    EXPECT_TRUE(after.contains(QStringLiteral("CATEGORIES:sport")));
    EXPECT_TRUE(after.contains(QStringLiteral("X-MEMBER:mine")));
    EXPECT_TRUE(after.contains(QStringLiteral("DTSTART:20260305T190000Z")));
    // The alarm count is checked again after the save, because an edit that wrote the alarms twice
    // or dropped the foreign one would still pass the text checks above for the properties.
    EXPECT_EQ(allEvents(store).first().alarms.size(), 3);
}

TEST_F(EventStoreTest, AnItemWithUnreadablePartsIsNeverRewritten)
{
    const StoreCalendar list =
        newCalendar(store, QStringLiteral("Pickleball"), EntityType::reminder);
    const QString folder = onlyFolder();
    // A to-do that is valid except for what its alarm holds: PROXIMITY makes the alarm depend on a
    // place. The reminder is still read, but marked as parsed with errors.
    const QByteArray fixture = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                               "BEGIN:VTODO\r\nUID:near-court\r\nSUMMARY:Book: Open Play\r\n"
                               "DESCRIPTION:vc-session-id:7\r\nDUE:20260304T120000Z\r\n"
                               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Near\r\n"
                               "TRIGGER;VALUE=DATE-TIME:20260304T120000Z\r\nPROXIMITY:ARRIVE\r\n"
                               "END:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/near-court.ics"), fixture));

    const QList<StoreReminder> reminders =
        store.reminders(store.predicateForReminders(QList<StoreCalendar>{list}));
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_TRUE(reminders.first().parsedWithErrors);
    ASSERT_EQ(reminders.first().alarms.size(), 1);
    EXPECT_TRUE(reminders.first().alarms.first().hasStructuredLocation);

    StoreReminder changed = reminders.first();
    changed.title = QStringLiteral("Book: Open Play | 3.5");
    // The title alone was changed, yet the save must throw, because writing the item back could
    // lose the part that was not understood. The file has to stay the same byte for byte.
    EXPECT_THROW(store.save(changed, true), EventStoreError);
    EXPECT_EQ(read(folder + QStringLiteral("/near-court.ics")), fixture);
}

TEST_F(EventStoreTest, StagedChangesWaitForCommitAndResetDropsThem)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreEvent kept = newEvent(calendar, QStringLiteral("kept"), utc(6, 10));
    // The last argument leaves this event staged, as does the removal on the next line.
    newEvent(calendar, QStringLiteral("staged"), utc(6, 12), false);
    store.remove(kept, Span::thisEvent, false);
    // One file means that neither change has reached the disk: "staged" is not written yet and
    // "kept" is not gone yet.
    EXPECT_EQ(itemFiles().size(), 1);
    store.reset();
    // After the reset there is nothing left to commit. If the stage were still there, this call
    // would write "staged" and remove "kept".
    store.commit();
    ASSERT_EQ(allEvents(store).size(), 1);
    EXPECT_EQ(allEvents(store).first().identifier, kept.identifier);

    // Now an addition and an edit are staged together and one commit writes both. They are read
    // back by a new store, so the result comes from the files; 10:00 sorts before 12:00.
    newEvent(calendar, QStringLiteral("second"), utc(6, 12), false);
    StoreEvent moved = kept;
    moved.title = QStringLiteral("kept, renamed");
    store.save(moved, Span::thisEvent, false);
    store.commit();
    EventStore reopened(root, access);
    QStringList titles;
    for (const StoreEvent &event : allEvents(reopened))
        titles.append(event.title.value_or(QString()));
    EXPECT_EQ(titles, QStringList({QStringLiteral("kept, renamed"), QStringLiteral("second")}));
}

} // namespace

namespace {

TEST_F(EventStoreTest, AFileChangedByAnotherProgramFailsTheWholeCommit)
{
    const StoreCalendar list =
        newCalendar(store, QStringLiteral("Pickleball @ Elmstead"), EntityType::reminder);
    // Both reminders are staged and then written by a single commit.
    for (const char *title : {"first", "second"}) {
        StoreReminder reminder = store.makeReminder();
        reminder.calendarId = list.identifier;
        reminder.title = QString::fromLatin1(title);
        store.save(reminder, false);
    }
    store.commit();
    // Reading them here gives the store the state of both files from before the other program's
    // edit, which the later commit must compare against.
    QList<StoreReminder> reminders = store.reminders(store.predicateForReminders({}));
    ASSERT_EQ(reminders.size(), 2);
    const QString touched = fileOf(reminders.at(1).identifier);
    const QByteArray otherBefore = read(fileOf(reminders.at(0).identifier));
    // The outside edit touches one file only. The other one is kept as bytes, to prove later that
    // it was not written either.
    const QByteArray edited = read(touched).replace("SUMMARY:", "SUMMARY:todoman ");
    ASSERT_TRUE(TestFiles::write(touched, edited));

    // Staging does not fail although one file has already changed; the conflict comes up in
    // commit().
    for (StoreReminder &reminder : reminders) {
        reminder.title = QStringLiteral("changed");
        store.save(reminder, false);
    }
    // Uses try and catch instead of EXPECT_THROW because the message is checked too: it names the
    // calendar by its title and says that nothing was saved.
    try {
        store.commit();
        FAIL() << "the commit went through";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Pickleball @ Elmstead was changed by another program; nothing "
                                 "was saved."));
    }
    // The untouched file could have been written without a conflict. It must still have its old
    // bytes, since a commit takes effect as a whole or not at all.
    EXPECT_EQ(read(fileOf(reminders.at(0).identifier)), otherBefore);
    EXPECT_EQ(read(touched), edited);
    store.commit(); // the failed commit dropped its stage
    EXPECT_EQ(read(touched), edited);
    // A journal left behind by the failed commit would be carried out by the next store that opens
    // the root.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
}

TEST_F(EventStoreTest, EditsByOtherProgramsShowUpAndAnItemTheyRemovedCannotBeSaved)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    StoreEvent event = newEvent(calendar, QStringLiteral("Open Play"), utc(7, 9));
    const QString file = fileOf(event.identifier);
    // Replaces the title on disk; the store that wrote the file has to show it at the next query.
    ASSERT_TRUE(
        TestFiles::write(file, read(file).replace("SUMMARY:Open Play", "SUMMARY:Edited in khal")));
    EXPECT_EQ(allEvents(store).first().title, QStringLiteral("Edited in khal"));

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(allEvents(store).isEmpty());
    EXPECT_FALSE(store.calendarItem(event.identifier));
    // The event in hand was saved before, so it has an identifier whose file is gone. Saving it
    // must fail and not create the file anew, which would bring back what the other program
    // deleted.
    EXPECT_THROW(store.save(event, Span::thisEvent), EventStoreError);
    EXPECT_TRUE(itemFiles().isEmpty());
}

struct BadInput
{
    const char *name;
    const char *fileName;
    // The exact bytes of the file. The test compares them at the end, to show that a file the
    // store cannot use is left as it was.
    QByteArray contents;
};

class EventStoreBadInputTest : public EventStoreTest, public ::testing::WithParamInterface<BadInput>
{};

TEST_P(EventStoreBadInputTest, IsSkippedWithOneWarningAndNothingElseChanges)
{
    // Starts before the files exist, so that it also catches a warning from the fixture's own
    // store.
    LogCapture capture;
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreEvent good = newEvent(calendar, QStringLiteral("good"), utc(8, 9));
    const QString bad = onlyFolder() + QLatin1Char('/') + QString::fromLatin1(GetParam().fileName);
    ASSERT_TRUE(TestFiles::write(bad, GetParam().contents));
    // A file above the root, which nothing done to the calendar may touch.
    const QString outside = home.filePath(QStringLiteral("xdg_data_home/Ondrel/outside.ics"));
    ASSERT_TRUE(TestFiles::write(outside, "kept"));

    EventStore reopened(root, access);
    const QList<StoreEvent> events = allEvents(reopened);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().identifier, good.identifier);
    // A second query on the same store must not repeat the warning: the count below is still one.
    allEvents(reopened);
    EXPECT_EQ(capture.warnings().size(), 1)
        << capture.warnings().join(QLatin1Char('\n')).toStdString();

    // A bad neighbour does not block the calendar, so the good event can still be edited and
    // saved.
    StoreEvent changed = events.first();
    changed.title = QStringLiteral("still good");
    reopened.save(changed, Span::thisEvent);
    // The calendar still holds the good event as well as the bad file, so removing it has to fail.
    EXPECT_THROW(reopened.removeCalendar(calendar, true), EventStoreError);
    EXPECT_EQ(read(bad), GetParam().contents);
    EXPECT_EQ(read(outside), "kept");
}

// Each file is unusable in another way: cut off within a date, two events with different UIDs in
// one file, an event without a UID, and text that is no calendar at all. In each case the good
// event must remain the only one.
INSTANTIATE_TEST_SUITE_P(
    Files, EventStoreBadInputTest,
    ::testing::Values(
        BadInput{"truncated", "truncated.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:cut\r\nDTSTART:2026"},
        BadInput{"twoEvents", "two.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                 "DTSTART:20260308T090000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
                 "DTSTART:20260308T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        BadInput{"noUid", "nouid.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                 "DTSTART:20260308T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        BadInput{"notCalendar", "notes.ics", "just some notes\n"}),
    [](const ::testing::TestParamInfo<BadInput> &input) { return std::string(input.param.name); });

TEST_F(EventStoreTest, IdentifiersAreLookedUpNeverUsedAsPaths)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    newEvent(calendar, QStringLiteral("kept"), utc(9, 9));
    const QStringList before = itemFiles();
    // If the identifier were joined to a folder path, this one would lead out of the folder. Here
    // it is just an unknown key, like the one on the next line.
    EXPECT_FALSE(store.calendarItem(QStringLiteral("../x")));
    EXPECT_FALSE(store.calendarItem(QStringLiteral("unknown-uid")));
    EXPECT_FALSE(store.calendar(QStringLiteral("../x")));

    // A made event with an identifier put in by hand claims to be an existing item. No file has
    // that UID, so both save and remove must throw.
    StoreEvent forged = store.makeEvent();
    forged.identifier = QStringLiteral("../x");
    forged.calendarId = calendar.identifier;
    forged.startDate = utc(9, 10);
    forged.endDate = utc(9, 11);
    EXPECT_THROW(store.save(forged, Span::thisEvent), EventStoreError);
    EXPECT_THROW(store.remove(forged, Span::thisEvent), EventStoreError);
    // With the identifier cleared the event counts as new, so this time it is the unknown calendar
    // that has to stop the save.
    forged.calendarId = QStringLiteral("../x");
    forged.identifier.clear();
    EXPECT_THROW(store.save(forged, Span::thisEvent), EventStoreError);
    // Compares the whole list of item files, and then looks for a stray x both in the root and one
    // level above it.
    EXPECT_EQ(itemFiles(), before);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("../x"))));
}

TEST_F(EventStoreTest, ATitleWithALineBreakIsRefusedOrSetAside)
{
    StoreCalendar calendar = store.makeCalendar(std::nullopt);
    // displayname holds the title on one line, so a title with a line break cannot be stored and
    // the save must throw.
    calendar.title = QStringLiteral("Pickleball\nX-INJECTED:1");
    EXPECT_THROW(store.saveCalendar(calendar, true), EventStoreError);
    // The refusal comes before anything is written: not even the account's folder exists.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("local"))));

    // Begins after the refused save, so the single warning expected below belongs to the
    // displayname file.
    LogCapture capture;
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("local/made-by-hand/displayname")),
                                 "Pickleball\nsecond line\n"));
    // A folder with no items and no metadata is listed as an event calendar. Its unusable title
    // gives way to the folder's name, and the file keeps its two lines.
    const QList<StoreCalendar> calendars = store.calendars(EntityType::event);
    ASSERT_EQ(calendars.size(), 1);
    EXPECT_EQ(calendars.first().title, QStringLiteral("made-by-hand"));
    EXPECT_EQ(capture.warnings().size(), 1);
    EXPECT_EQ(read(path(QStringLiteral("local/made-by-hand/displayname"))),
              "Pickleball\nsecond line\n");
}

TEST_F(EventStoreTest, AccountsComeLocalFirstThenByFolderName)
{
    // The local account is there even on an empty root, before any folder has been made.
    EXPECT_EQ(store.sources(),
              (QList<StoreSource>{{EventStore::localSourceIdentifier, EventStore::localSourceTitle,
                                   StoreSource::Kind::local}}));
    ASSERT_EQ(store.eventAccounts().size(), 1);
    EXPECT_EQ(store.eventAccounts().first().kind, CalendarAccount::Kind::local);

    // A displayname directly in an account folder is the account's title; one level down it is a
    // calendar's title.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("work/displayname")), "Work\n"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("work/team/displayname")), "Team\n"));
    // A calendar titled with an e-mail address supplies the email of its account, which is checked
    // below.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("work/me/displayname")), "ana@example.org\n"));
    // The title iCloud decides the account's kind; its identifier remains the folder name, cloud.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("cloud/displayname")), "iCloud\n"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("cloud/home/displayname")), "Home\n"));
    ASSERT_TRUE(TestFiles::write(
        path(QStringLiteral("cloud/todo/a.ics")),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:a\r\n"
        "SUMMARY:Milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
    // The lists account has no displayname and holds a single to-do folder, so it shows up under
    // its folder name and has no calendar for events.
    ASSERT_TRUE(
        TestFiles::write(path(QStringLiteral("lists/todo/b.ics")),
                         read(path(QStringLiteral("cloud/todo/a.ics"))).replace("UID:a", "UID:b")));

    QStringList sources;
    for (const StoreSource &source : store.sources())
        sources.append(source.identifier + QLatin1Char('=') + source.title);
    // The local account leads although "cloud" sorts before it; the others follow by folder name
    // and not by title.
    EXPECT_EQ(sources,
              QStringList({QStringLiteral("local=On This Computer"), QStringLiteral("cloud=iCloud"),
                           QStringLiteral("lists=lists"), QStringLiteral("work=Work")}));
    const QList<CalendarAccount> accounts = store.eventAccounts();
    // Four accounts exist, but lists holds only reminders and is left out here. That makes index 1
    // cloud and index 2 work.
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts.at(1).kind, CalendarAccount::Kind::iCloud);
    EXPECT_EQ(accounts.at(2).id, QStringLiteral("work"));
    EXPECT_EQ(accounts.at(2).email, QStringLiteral("ana@example.org"));
    EXPECT_EQ(store.calendars(EntityType::reminder).size(), 2);
    // The cloud and work accounts both have event calendars, the local one has none, and no
    // default is offered.
    EXPECT_FALSE(store.defaultCalendarForNewEvents());
    // An account identifier that matches no account leaves the new calendar without a source and
    // is not taken as a path.
    EXPECT_FALSE(store.makeCalendar(QStringLiteral("../x")).sourceId);
}

TEST_F(EventStoreTest, FoldersOfOtherProgramsAreUsedWithoutOurMetadata)
{
    const QByteArray todo =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\n"
        "UID:milk\r\nSUMMARY:Milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Only an item file is written: no displayname and no ondrel.json. The VTODO is what makes the
    // folder a reminder list.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("local/groceries/milk.ics")), todo));
    const QList<StoreCalendar> lists = store.calendars(EntityType::reminder);
    ASSERT_EQ(lists.size(), 1);
    // value(0) gives a default reminder if the list is empty, and the check of the identifier on
    // the next line then stops the test.
    StoreReminder reminder = store.reminders(store.predicateForReminders(lists)).value(0);
    ASSERT_EQ(reminder.identifier, QStringLiteral("milk"));
    reminder.notes = QStringLiteral("two litres");
    store.save(reminder, true);
    StoreCalendar renamed = lists.first();
    renamed.title = QStringLiteral("Groceries");
    store.saveCalendar(renamed, true);

    // Saving an item and renaming the list are both writes, and still neither may add our metadata
    // file. The new title goes into displayname.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("local/groceries/ondrel.json"))));
    EXPECT_EQ(read(path(QStringLiteral("local/groceries/displayname"))), "Groceries\n");
    // The edit went back into the file it came from, with no second file beside it.
    EXPECT_EQ(itemFiles(), QStringList(QStringLiteral("local/groceries/milk.ics")));
    EXPECT_EQ(store.calendars(EntityType::reminder).first().title, QStringLiteral("Groceries"));
}

TEST_F(EventStoreTest, ResultsComeInAccountCalendarStartAndUidOrder)
{
    // The titles run against the order of creation: "B" is made first and "A" second. Results
    // follow creation, so sorting by title would fail the test.
    const StoreCalendar second = newCalendar(store, QStringLiteral("B first made"));
    const StoreCalendar third = newCalendar(store, QStringLiteral("A second made"));
    // At 08:00 it starts before both events of the other calendar, yet it comes after them,
    // because the calendar's place counts before the start.
    newEvent(third, QStringLiteral("third-early"), utc(10, 8));
    newEvent(second, QStringLiteral("second-late"), utc(10, 12));
    newEvent(second, QStringLiteral("second-early"), utc(10, 9));
    // The earliest start of all, in an account folder that sorts before "local". It still comes
    // last, since the local account leads.
    ASSERT_TRUE(TestFiles::write(
        path(QStringLiteral("aaa/cal/x.ics")),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:x\r\n"
        "SUMMARY:other-account\r\nDTSTART:20260310T070000Z\r\nDTEND:20260310T080000Z\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"));

    QStringList titles;
    for (const StoreEvent &event : allEvents(store))
        titles.append(event.title.value_or(QString()));
    EXPECT_EQ(titles,
              QStringList({QStringLiteral("second-early"), QStringLiteral("second-late"),
                           QStringLiteral("third-early"), QStringLiteral("other-account")}));
}

// Each commit takes only its own files into the index: what it leaves must read the same as
// what a new store finds on disk.
TEST_F(EventStoreTest, CommitsTakenInOneByOneLeaveTheIndexAsANewStoreReadsIt)
{
    const StoreCalendar own = newCalendar(store, QStringLiteral("Home"));
    const StoreCalendar club = newCalendar(store, QStringLiteral("Pickleball"));
    StoreEvent moved = newEvent(own, QStringLiteral("moved"), utc(10, 9));
    StoreEvent refiled = newEvent(own, QStringLiteral("refiled"), utc(10, 10));
    const StoreEvent removed = newEvent(own, QStringLiteral("removed"), utc(10, 11));
    newEvent(own, QStringLiteral("kept"), utc(10, 12));
    // This first look fills the store's index with the four events, so the commits that follow
    // have something to update.
    ASSERT_EQ(allEvents(store).size(), 4);

    moved.startDate = utc(10, 13);
    moved.endDate = utc(10, 14);
    store.save(moved, Span::thisEvent);
    // A changed calendarId moves the item: it must leave Home in the index and appear in
    // Pickleball, with the same identifier.
    refiled.calendarId = club.identifier;
    store.save(refiled, Span::thisEvent);
    store.remove(removed, Span::thisEvent);
    newEvent(club, QStringLiteral("added"), utc(10, 8));

    // Title and calendar are compared in the order returned, so an item in the wrong place or the
    // wrong calendar shows up as well as a missing one.
    const auto described = [](const QList<StoreEvent> &events) {
        QStringList lines;
        for (const StoreEvent &event : events)
            lines.append(event.title.value_or(QString()) + QLatin1Char(' ') +
                         event.calendarId.value_or(QString()));
        return lines;
    };
    // Opened after the last commit, this store knows nothing but the files.
    EventStore fresh(root, access);
    EXPECT_EQ(described(allEvents(store)), described(allEvents(fresh)));
    // Home comes first with "kept" at 12:00 and "moved", now at 13:00; then Pickleball with
    // "added" at 08:00 and "refiled" at 10:00.
    EXPECT_EQ(described(allEvents(store)),
              QStringList({QStringLiteral("kept ") + own.identifier,
                           QStringLiteral("moved ") + own.identifier,
                           QStringLiteral("added ") + club.identifier,
                           QStringLiteral("refiled ") + club.identifier}));
    EXPECT_FALSE(store.calendarItem(removed.identifier));
    // The lookup by identifier has to follow the move to the other calendar too.
    const std::optional<StoreCalendarItem> found = store.calendarItem(refiled.identifier);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::get<StoreEvent>(*found).calendarId, club.identifier);
}

// A store hands out the reminders of an unchanged list without reading them again: every kind
// of change since the last answer must still show, and an answer given earlier stays as it was.
TEST_F(EventStoreTest, RemindersAskedForAgainShowEveryChangeSinceTheLastAnswer)
{
    const StoreCalendar first = newCalendar(store, QStringLiteral("First"), EntityType::reminder);
    const StoreCalendar second = newCalendar(store, QStringLiteral("Second"), EntityType::reminder);
    for (const char *title : {"a", "b", "c"}) {
        StoreReminder reminder = store.makeReminder();
        reminder.calendarId = second.identifier;
        reminder.title = QString::fromLatin1(title);
        store.save(reminder, false);
    }
    store.commit();
    // A missing list stands for all lists. The store is a parameter, so the same question can go
    // to the old store and to a fresh one.
    const auto answer = [](EventStore &target, const std::optional<StoreCalendar> &list) {
        return target.reminders(target.predicateForReminders(
            list ? std::optional(QList<StoreCalendar>{*list}) : std::nullopt));
    };
    // Asks the store anew each time, so each change starts from the current state of the reminder.
    // An unknown title is recorded as a failure and gives an empty reminder, since a lambda with a
    // result cannot use FAIL.
    const auto titled = [&](const QString &title) {
        for (const StoreReminder &reminder : answer(store, std::nullopt)) {
            if (reminder.title == title)
                return reminder;
        }
        ADD_FAILURE() << "no reminder is titled " << title.toStdString();
        return StoreReminder();
    };
    const auto fileOfTitled = [&](const QString &title) {
        return fileOf(titled(title).identifier);
    };

    struct Change
    {
        const char *name;
        std::function<void()> make;
    };
    // The order matters, because later changes build on earlier ones: "d" is added before another
    // program edits it, and "b" is moved to First before the copy is placed next to it.
    const std::vector<Change> changes = {
        {"an edit saved",
         [&] {
             StoreReminder reminder = titled(QStringLiteral("a"));
             reminder.completed = true;
             store.save(reminder, true);
         }},
        {"a move to another list",
         [&] {
             StoreReminder reminder = titled(QStringLiteral("b"));
             reminder.calendarId = first.identifier;
             store.save(reminder, true);
         }},
        {"a removal", [&] { store.remove(titled(QStringLiteral("c")), true); }},
        {"an addition",
         [&] {
             StoreReminder reminder = store.makeReminder();
             reminder.calendarId = second.identifier;
             reminder.title = QStringLiteral("d");
             store.save(reminder, true);
         }},
        {"an edit by another program",
         [&] {
             const QString file = fileOfTitled(QStringLiteral("d"));
             // ASSERT only leaves this lambda, not the test; the comparisons in the loop still run
             // afterwards.
             ASSERT_TRUE(
                 TestFiles::write(file, read(file).replace("SUMMARY:d", "SUMMARY:d in todoman")));
         }},
        {"a copy that shadows it in an earlier list",
         [&] {
             const QString file = fileOfTitled(QStringLiteral("a"));
             // "b" lies in First by now, so its folder is the one to put the copy in. Only the
             // title differs and the UID stays that of "a". As First comes before Second, the copy
             // is the one that counts and "a" disappears from Second.
             const QString copy = QFileInfo(fileOfTitled(QStringLiteral("b"))).absolutePath() +
                                  QStringLiteral("/copy.ics");
             ASSERT_TRUE(TestFiles::write(copy, read(file).replace("SUMMARY:a", "SUMMARY:copy")));
         }},
        {"a list renamed",
         [&] {
             // The loop goes on asking with the unrenamed copy of the calendar, so the list must
             // be recognised by its identifier and not by its title.
             StoreCalendar renamed = second;
             renamed.title = QStringLiteral("Renamed");
             store.saveCalendar(renamed, true);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        const QList<StoreReminder> before = answer(store, second);
        // Built element by element on purpose. A plain copy of a QList shares its data with the
        // original, and the comparison after the change could then be one of the data with itself.
        const QList<StoreReminder> copyOfBefore(before.cbegin(), before.cend());
        answer(store, first); // so that both lists have an answer kept
        change.make();

        // A new store for each change, so that its answer comes from the files alone.
        EventStore fresh(root, access);
        // All lists together and each list alone are compared, since a stale answer could remain
        // for just one of these questions.
        EXPECT_EQ(answer(store, std::nullopt), answer(fresh, std::nullopt));
        EXPECT_EQ(answer(store, first), answer(fresh, first));
        EXPECT_EQ(answer(store, second), answer(fresh, second));
        EXPECT_EQ(before, copyOfBefore);
    }
    EXPECT_EQ(answer(store, first).size(), 2); // "b", and the copy of "a"
    EXPECT_EQ(answer(store, second).size(), 1);
}

TEST_F(EventStoreTest, ACalendarFolderGoesOnlyWhenNoItemFileIsLeft)
{
    StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball @ Elmstead"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("left"), utc(11, 9));
    // The catch is there for the message, which names the calendar. FAIL covers the case in which
    // nothing is thrown.
    try {
        store.removeCalendar(calendar, true);
        FAIL() << "the calendar went with an event in it";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Pickleball @ Elmstead still holds items; it was not removed."));
    }
    EXPECT_EQ(store.calendars(EntityType::event).size(), 1);

    // The removal of the event is only staged. The next call commits it together with the
    // calendar, so the staged removal must count when the store checks whether items are left.
    store.remove(event, Span::thisEvent, false);
    store.removeCalendar(calendar, true);
    EXPECT_TRUE(store.calendars(EntityType::event).isEmpty());
    // The folder is gone along with its displayname and metadata file, leaving the local account
    // empty.
    EXPECT_TRUE(QDir(path(QStringLiteral("local")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(EventStoreTest, TheNextOpenFinishesACommitThatAKillInterrupted)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreEvent moved = newEvent(calendar, QStringLiteral("old"), utc(12, 9));
    const StoreEvent removed = newEvent(calendar, QStringLiteral("removed"), utc(12, 11));
    const QString folder =
        QStringLiteral("local/") + QFileInfo(fileOf(moved.identifier)).dir().dirName();
    const QString target = folder + QLatin1Char('/') + moved.identifier + QStringLiteral(".ics");
    // The name a new version has before it is moved into place: a dot, the target's name and a
    // suffix, in the same folder. The search for *.ics files does not match it.
    const QString temporary =
        folder + QStringLiteral("/.") + moved.identifier + QStringLiteral(".ics.ondrel-tmp");
    const QString gone = QDir(root).relativeFilePath(fileOf(removed.identifier));
    const QByteArray newBytes = read(path(target)).replace("SUMMARY:old", "SUMMARY:new");
    const QString outside = home.filePath(QStringLiteral("xdg_data_home/Ondrel/outside.ics"));
    ASSERT_TRUE(TestFiles::write(outside, "kept"));
    // Builds a journal like that of a commit stopped after its temporary files were written: which
    // file replaces which, and which files go. Paths are relative to the root.
    const auto journal = [&](const QStringList &deletions) {
        QJsonObject rename;
        rename.insert(QStringLiteral("from"), temporary);
        rename.insert(QStringLiteral("to"), target);
        QJsonObject object;
        object.insert(QStringLiteral("renames"), QJsonArray({rename}));
        object.insert(QStringLiteral("deletions"), QJsonArray::fromStringList(deletions));
        object.insert(QStringLiteral("removedFolders"), QJsonArray());
        return QJsonDocument(object).toJson();
    };

    // A journal that reaches outside the folder is set aside whole.
    ASSERT_TRUE(TestFiles::write(path(temporary), newBytes));
    // The rename and the first deletion are valid here, and only the second deletion leads out of
    // the root.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral(".ondrel-journal.json")),
                                 journal({gone, QStringLiteral("../outside.ics")})));
    {
        LogCapture capture;
        EventStore reopened(root, access);
        // Both events are still there, so the valid deletion was not carried out either. The inner
        // scope ends this store before the second round.
        EXPECT_EQ(allEvents(reopened).size(), 2);
        EXPECT_EQ(capture.warnings().size(), 1);
    }
    EXPECT_EQ(read(outside), "kept");

    // Written again, so that the second journal has a file to rename whatever became of the first
    // one.
    ASSERT_TRUE(TestFiles::write(path(temporary), newBytes));
    // A temporary file that no journal mentions. Opening the store has to clear it away too, as
    // the last check shows.
    ASSERT_TRUE(TestFiles::write(path(folder + QStringLiteral("/.stray.ics.ondrel-tmp")), "x"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral(".ondrel-journal.json")), journal({gone})));
    EventStore reopened(root, access);
    const QList<StoreEvent> events = allEvents(reopened);
    // One deletion and one rename were finished: "removed" is gone and "old" has become "new".
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().title, QStringLiteral("new"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
    EXPECT_TRUE(VdirFiles::temporaryFiles(path(folder)).isEmpty());
}

} // namespace

namespace {

TEST_F(EventStoreTest, AFolderOfManyItemsIsReadWholeAndInOrder)
{
    constexpr int count = 450; // enough for the reading to be shared out
    for (int index = 0; index < count; ++index) {
        // Starts run backwards against the index: item 0 starts 270000 seconds after 1 March, on
        // the 4th at 03:00, and item 449 at 00:10 on the 1st. Neither the file names nor the order
        // of writing gives the right result by chance.
        const QDateTime start = utc(1, 0).addSecs(qint64(count - index) * 600);
        ASSERT_TRUE(TestFiles::write(
            path(QStringLiteral("local/many/%1.ics").arg(index)),
            QStringLiteral(
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:item-%1\r\nSUMMARY:%1\r\nDTSTART:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                .arg(index)
                .arg(start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))
                .toUtf8()));
    }
    const QList<StoreEvent> events = allEvents(store);
    ASSERT_EQ(events.size(), count);
    // Position 0 must hold title 449 and the last position title 0. Parts that were read
    // separately and joined without sorting would fail here.
    for (int index = 0; index < count; ++index)
        EXPECT_EQ(events.at(index).title, QString::number(count - 1 - index));
}

// What a store reads ahead stands in for its first look only where a file is as it was read.
TEST_F(EventStoreTest, AReadingAheadIsTakenOnlyForFilesUnchangedSinceIt)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    newEvent(calendar, QStringLiteral("kept"), utc(7, 9));
    const StoreEvent edited = newEvent(calendar, QStringLiteral("edited"), utc(7, 10));
    const StoreEvent removed = newEvent(calendar, QStringLiteral("removed"), utc(7, 11));
    // This store only reads ahead and is not asked for anything until the files have changed, so
    // its first answer is the one under test.
    EventStore fresh(root, access);
    QCoro::waitFor(fresh.readAhead());

    const QString editedFile = fileOf(edited.identifier);
    ASSERT_TRUE(TestFiles::write(
        editedFile, read(editedFile).replace("SUMMARY:edited", "SUMMARY:edited later")));
    ASSERT_TRUE(QFile::remove(fileOf(removed.identifier)));
    // Added through the other store. The file was not there during the reading, so it has to be
    // found at the first look.
    newEvent(calendar, QStringLiteral("added"), utc(7, 12));

    // An edit, a removal and an addition since the reading all show, in order of start: 09:00,
    // 10:00 and 12:00.
    QStringList titles;
    for (const StoreEvent &event : allEvents(fresh))
        titles.append(event.title.value_or(QString()));
    EXPECT_EQ(titles, QStringList({QStringLiteral("kept"), QStringLiteral("edited later"),
                                   QStringLiteral("added")}));
}

// A store that read ahead takes the reading into its index before its first look, and answers as
// one that read the folder itself: the same items in the same order, the first of two files with
// one uid, and a file it cannot use listed by its first look and once.
TEST_F(EventStoreTest, AStoreThatReadAheadAnswersAsOneThatDidNot)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreCalendar list =
        newCalendar(store, QStringLiteral("Pickleball"), EntityType::reminder);
    constexpr int count = 250; // enough for the reading to be shared out
    for (int index = 0; index < count; ++index) {
        // Later indexes start earlier, as in the test of many items above. Commit is off, so all
        // 500 items are written by the one commit after the loop.
        newEvent(calendar, QString::number(index), utc(1, 0).addSecs(qint64(count - index) * 600),
                 false);
        StoreReminder reminder = store.makeReminder();
        reminder.calendarId = list.identifier;
        reminder.title = QString::number(index);
        // The days run from 1 to 28 and then repeat, so eight or nine reminders share each due
        // time and the order among equals is compared as well.
        reminder.dueDateComponents =
            DateComponents{2026, 3, 1 + index % 28, 7, 0, 0, QStringLiteral("UTC")};
        store.save(reminder, false);
    }
    store.commit();
    const StoreEvent first = allEvents(store).value(0);
    const QString folder = QFileInfo(fileOf(first.identifier)).absolutePath();
    // Same UID and another title in a second file. Just one of the two may count, so the total
    // below stays at 250, and both stores must choose the same one.
    ASSERT_TRUE(
        TestFiles::write(folder + QStringLiteral("/0-copy.ics"),
                         read(fileOf(first.identifier)).replace("SUMMARY:", "SUMMARY:Copy ")));
    ASSERT_TRUE(TestFiles::write(folder + QStringLiteral("/broken.ics"), "BEGIN:VCALENDAR\r\n"));
    const auto reminders = [&](EventStore &target) {
        return target.reminders(target.predicateForReminders(std::nullopt));
    };
    LogCapture capture;

    EventStore ahead(root, access);
    QCoro::waitFor(ahead.readAhead());
    // Reading ahead stays silent about the broken file; the warning belongs to the first query.
    EXPECT_TRUE(capture.warnings().isEmpty());
    const QList<StoreEvent> eventsAhead = allEvents(ahead);
    const QList<StoreReminder> remindersAhead = reminders(ahead);
    // Taken before the second store exists, since that one adds a warning of its own to the same
    // capture.
    const QStringList warningsAhead = capture.warnings();

    EventStore plain(root, access);
    EXPECT_EQ(eventsAhead, allEvents(plain));
    EXPECT_EQ(remindersAhead, reminders(plain));
    EXPECT_EQ(ahead.calendars(EntityType::event), plain.calendars(EntityType::event));
    EXPECT_EQ(ahead.calendarItem(first.identifier), plain.calendarItem(first.identifier));
    EXPECT_EQ(eventsAhead.size(), count);
    EXPECT_EQ(remindersAhead.size(), count);
    ASSERT_EQ(warningsAhead.size(), 1) << warningsAhead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warningsAhead.first().contains(QStringLiteral("broken.ics")));
    // One warning from each store: reading ahead neither loses the warning nor doubles it.
    ASSERT_EQ(capture.warnings().size(), 2);
    EXPECT_TRUE(capture.warnings().last().contains(QStringLiteral("broken.ics")));
}

TEST_F(EventStoreTest, AStoreCanGoWhileItReadsAhead)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    for (int index = 0; index < 300; ++index)
        newEvent(calendar, QString::number(index), utc(1, 0).addSecs(index * 600), false);
    store.commit();
    // Held by pointer, so that the test can destroy the store while the task from the next line is
    // still held.
    auto fresh = std::make_unique<EventStore>(root, access);
    QCoro::Task<> reading = fresh->readAhead();
    fresh.reset();

    // The task outlives the store it came from. Waiting for it must still come to an end, and the
    // files must all be readable afterwards.
    QCoro::waitFor(std::move(reading));
    EXPECT_EQ(allEvents(store).size(), 300);
}

// A folder nothing happened in is not looked at file by file; what happens behind its back
// through a link, or to the folder as a whole, still shows.
TEST_F(EventStoreTest, EditsThroughALinkAndAReplacedFolderShowUp)
{
    const StoreCalendar calendar = newCalendar(store, QStringLiteral("Pickleball"));
    const StoreEvent linked = newEvent(calendar, QStringLiteral("linked"), utc(7, 9));
    const QString file = fileOf(linked.identifier);
    const QString target = home.filePath(QStringLiteral("elsewhere.ics"));
    // The item's file moves out of the folder and a symbolic link takes its place under the same
    // name.
    ASSERT_TRUE(QFile::rename(file, target));
    ASSERT_TRUE(QFile::link(target, file));
    ASSERT_EQ(allEvents(store).size(), 1);
    // Asked twice, so that the store has already answered once for a folder in which nothing
    // changed.
    allEvents(store);

    // Writing the link's target does not change the folder that holds the link, so the folder
    // alone gives no sign of the edit.
    ASSERT_TRUE(TestFiles::write(target, read(target).replace("SUMMARY:linked", "SUMMARY:edited")));
    EXPECT_EQ(allEvents(store).value(0).title, QStringLiteral("edited"));

    const QString folder = onlyFolder();
    const QString aside = home.filePath(QStringLiteral("aside"));
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The new folder has the same path, title and metadata as the old one, but no items. The
    // calendar is therefore still the same, and only its event must be gone.
    for (const QString &name : {QStringLiteral("displayname"), QStringLiteral("ondrel.json")})
        ASSERT_TRUE(QFile::copy(aside + QLatin1Char('/') + name, folder + QLatin1Char('/') + name));
    EXPECT_TRUE(allEvents(store).isEmpty());
}

} // namespace
