/*
 * Checks when the SEQUENCE number of a saved item goes up: a changed start, end, all-day flag or
 * due time raises it by one, while a new title or location leaves it alone. The event tests write
 * an event, change it through a fresh store each time so that the number can come only from the
 * file, and then read the lines back from the unfolded text. One helper puts a number into the
 * file by hand, as if another program had counted before. The reminder test makes its three saves
 * through a single store.
 */
#include "EventStoreTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The SEQUENCE lines of an item file.
QStringList sequenceLines(const QString &text)
{
    // Expects text from unfolded(), with plain newlines. In raw text each line would keep its
    // carriage return and match none of the expected strings. An item without the property gives
    // an empty list.
    return text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^SEQUENCE:")));
}

class EventStoreSequence : public ::testing::Test, protected EventStoreFolder
{
protected:
    // Searches the contents for the identifier, so the file's name does not matter. Gives an empty
    // path when nothing matches.
    QString fileOf(const QString &identifier) const
    {
        for (const QString &file : itemFiles()) {
            if (read(path(file)).contains(identifier.toUtf8()))
                return path(file);
        }
        return {};
    }

    StoreCalendar newCalendar(EventStore &store, EntityType type)
    {
        StoreCalendar calendar = store.makeCalendar(std::nullopt);
        calendar.title = QStringLiteral("Pickleball");
        calendar.entityType = type;
        store.saveCalendar(calendar, true);
        return calendar;
    }

    // The store is local to this function and gone when it returns; what the tests go on with is
    // the committed file and this copy of the event.
    StoreEvent newEvent()
    {
        EventStore store(root, access);
        StoreEvent event = store.makeEvent();
        event.calendarId = newCalendar(store, EntityType::event).identifier;
        event.title = QStringLiteral("Open Play");
        event.location = QStringLiteral("Elmstead");
        event.startDate = utc(4, 18);
        event.endDate = utc(4, 20);
        event.alarms = {StoreAlarm::relative(-300)};
        store.save(event, Span::thisEvent, true);
        return event;
    }

    // Reads the event back in a new store, changes it and saves it there.
    void change(const QString &identifier, const std::function<void(StoreEvent &)> &edit)
    {
        EventStore store(root, access);
        // The identifier must belong to an event that is on disk: the optional is dereferenced
        // unchecked, and std::get throws if the item is a reminder.
        StoreEvent event = std::get<StoreEvent>(*store.calendarItem(identifier));
        edit(event);
        store.save(event, Span::thisEvent, true);
    }

    // As another program that keeps revisions would leave the file.
    void setSequence(const QString &identifier, int value)
    {
        const QString file = fileOf(identifier);
        QByteArray bytes = read(file);
        // Finds the UID at the start of a line, so a TZID line does not match. Adding 2 steps over
        // that line break, the next search finds the end of the UID line, and the second 2 lands
        // behind it. With "UID:abc" and a match at n, the line ends at n+9 and the new line goes
        // in at n+11. The UID line must be short enough not to be folded.
        const qsizetype uid = bytes.indexOf("\r\nUID:");
        bytes.insert(bytes.indexOf("\r\n", uid + 2) + 2,
                     "SEQUENCE:" + QByteArray::number(value) + "\r\n");
        ASSERT_TRUE(TestFiles::write(file, bytes));
    }
};

struct SequenceCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::optional<int> written; // the value another program left, if any
    std::function<void(StoreEvent &)> edit;
    // All SEQUENCE lines the file should have, so a second one beside the first also fails. Empty
    // means that the property is absent.
    QStringList expected;
};

class EventSequenceTest : public EventStoreSequence,
                          public ::testing::WithParamInterface<SequenceCase>
{};

TEST_P(EventSequenceTest, RisesWhenTheStartOrEndChanges)
{
    const StoreEvent event = newEvent();
    // A new event has no SEQUENCE line, and a first rise from there gives 1.
    EXPECT_TRUE(sequenceLines(unfolded(fileOf(event.identifier))).isEmpty());
    if (GetParam().written)
        setSequence(event.identifier, *GetParam().written);

    change(event.identifier, GetParam().edit);
    EXPECT_EQ(sequenceLines(unfolded(fileOf(event.identifier))), GetParam().expected);
}

// Without a value in the file the three time changes give 1; with 4 in the file a moved start
// gives 5 and a new location keeps 4. AllDay leaves both dates as they were and still counts as a
// change of time.
INSTANTIATE_TEST_SUITE_P(
    Changes, EventSequenceTest,
    ::testing::Values(
        SequenceCase{"TitleOnly",
                     std::nullopt,
                     [](StoreEvent &event) { event.title = QStringLiteral("Open Play 3.5+"); },
                     {}},
        SequenceCase{"Start",
                     std::nullopt,
                     [](StoreEvent &event) { event.startDate = event.startDate.addSecs(3600); },
                     {QStringLiteral("SEQUENCE:1")}},
        SequenceCase{"End",
                     std::nullopt,
                     [](StoreEvent &event) { event.endDate = event.endDate.addSecs(1800); },
                     {QStringLiteral("SEQUENCE:1")}},
        SequenceCase{"AllDay",
                     std::nullopt,
                     [](StoreEvent &event) { event.allDay = true; },
                     {QStringLiteral("SEQUENCE:1")}},
        SequenceCase{"FromTheFilesValue",
                     4,
                     [](StoreEvent &event) { event.startDate = event.startDate.addSecs(-3600); },
                     {QStringLiteral("SEQUENCE:5")}},
        SequenceCase{"FilesValueKeptWhenTimesStay",
                     4,
                     [](StoreEvent &event) { event.location = QStringLiteral("Court 2"); },
                     {QStringLiteral("SEQUENCE:4")}}),
    [](const ::testing::TestParamInfo<SequenceCase> &param) { return param.param.name; });

// A calendar client moved the event; putting it back gives a file that differs from the one
// before the move, so a sync tool that compares content uploads it.
TEST_F(EventStoreSequence, AnEventPutBackDiffersFromTheOneBeforeItMoved)
{
    const StoreEvent event = newEvent();
    // The start moves from 18:00 to 19:00 while the end stays at 20:00, so the event remains
    // valid.
    change(event.identifier, [](StoreEvent &moved) { moved.startDate = utc(4, 19); });
    const QString afterMove = unfolded(fileOf(event.identifier));
    change(event.identifier, [](StoreEvent &restored) { restored.startDate = utc(4, 18); });
    const QString restored = unfolded(fileOf(event.identifier));
    EXPECT_EQ(sequenceLines(afterMove), QStringList(QStringLiteral("SEQUENCE:1")));
    // The count goes on to 2 and does not return to the absent line of the first file. That number
    // is what sets the two files apart although the start is 18:00 again.
    EXPECT_EQ(sequenceLines(restored), QStringList(QStringLiteral("SEQUENCE:2")));
    EXPECT_TRUE(restored.contains(QStringLiteral("DTSTART:20260304T180000Z")));
}

TEST_F(EventStoreSequence, RisesWhenAReminderIsDueAtAnotherTime)
{
    EventStore store(root, access);
    StoreReminder reminder = store.makeReminder();
    reminder.calendarId = newCalendar(store, EntityType::reminder).identifier;
    reminder.title = QStringLiteral("Book: Open Play");
    reminder.dueDateComponents = DateComponents{2026, 3, 4, 7, 0, 0, QStringLiteral("UTC")};
    store.save(reminder, true);

    // A save that changes only the title comes first, to show that saving alone adds no SEQUENCE.
    // The due time then moves from 07:00 to 08:00 UTC and gives 1.
    reminder.title = QStringLiteral("Book: Open Play 3.5+");
    store.save(reminder, true);
    EXPECT_TRUE(sequenceLines(unfolded(fileOf(reminder.identifier))).isEmpty());
    reminder.dueDateComponents = DateComponents{2026, 3, 4, 8, 0, 0, QStringLiteral("UTC")};
    store.save(reminder, true);
    EXPECT_EQ(sequenceLines(unfolded(fileOf(reminder.identifier))),
              QStringList(QStringLiteral("SEQUENCE:1")));
}

} // namespace
