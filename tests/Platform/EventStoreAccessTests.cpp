/*
 * Checks that permission is kept apart for events and reminders, and what a store does without it.
 * The first fixture asks FileEventStoreAccess directly: a grant is a name in the defaults list,
 * and it counts only while the folder at root exists or can be made. The later tests set a status
 * on the shared access object and only then build an EventStore, since opening a store can already
 * act on a leftover journal.
 */
#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

class FileEventStoreAccessTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Declared after defaults, because members are built in order and this one is given it.
    FileEventStoreAccess fileAccess{defaults, root};

    // A plain file where the folder above the root should be: nothing can be made there.
    void blockRoot()
    {
        // An ASSERT in a helper ends only the helper: a failed write is reported, but the calling
        // test runs on.
        ASSERT_TRUE(TestFiles::write(QFileInfo(root).absolutePath(), "in the way"));
    }
};

TEST_F(FileEventStoreAccessTest, NothingGrantedIsNotDetermined)
{
    EXPECT_EQ(fileAccess.status(EntityType::event), AuthorizationStatus::notDetermined);
    EXPECT_EQ(fileAccess.status(EntityType::reminder), AuthorizationStatus::notDetermined);
    // Asking for a status must not make the folder; that is left to a request.
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(FileEventStoreAccessTest, ARequestMakesTheFolderAndRecordsTheGrantForItsKindOnly)
{
    EXPECT_EQ(fileAccess.request(EntityType::reminder), AuthorizationStatus::fullAccess);
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(defaults.stringList(FileEventStoreAccess::defaultsKey),
              QStringList(QStringLiteral("reminder")));
    EXPECT_EQ(fileAccess.status(EntityType::event), AuthorizationStatus::notDetermined);
    EXPECT_EQ(fileAccess.request(EntityType::event), AuthorizationStatus::fullAccess);
    EXPECT_EQ(fileAccess.request(EntityType::event), AuthorizationStatus::fullAccess);
    // The second request for events adds no second entry, and the list keeps the order of the
    // grants: reminder, then event.
    EXPECT_EQ(defaults.stringList(FileEventStoreAccess::defaultsKey),
              QStringList({QStringLiteral("reminder"), QStringLiteral("event")}));
}

TEST_F(FileEventStoreAccessTest, AGrantWithAFolderThatCannotBeMadeIsDenied)
{
    defaults.setStringList(FileEventStoreAccess::defaultsKey,
                           {QStringLiteral("event"), QStringLiteral("reminder")});
    // The folder does not exist yet, and the recorded grant counts because it could be made.
    // status must leave the disk alone here, or blockRoot would find a folder where it wants to
    // put its file.
    EXPECT_EQ(fileAccess.status(EntityType::event), AuthorizationStatus::fullAccess);
    blockRoot();
    EXPECT_EQ(fileAccess.status(EntityType::event), AuthorizationStatus::denied);
    EXPECT_EQ(fileAccess.request(EntityType::reminder), AuthorizationStatus::denied);
}

TEST_F(FileEventStoreAccessTest, ARefusedRequestRecordsNothing)
{
    blockRoot();
    EXPECT_EQ(fileAccess.request(EntityType::event), AuthorizationStatus::denied);
    EXPECT_FALSE(defaults.contains(FileEventStoreAccess::defaultsKey));
}

struct StatusCase
{
    const char *name;
    AuthorizationStatus status;
};

class EventStoreWithoutAccessTest : public ::testing::TestWithParam<StatusCase>,
                                    protected EventStoreFolder
{};

TEST_P(EventStoreWithoutAccessTest, ReadsAndWritesNothing)
{
    const QByteArray event =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
        "UID:e\r\nDTSTART:20260304T120000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // A valid event inside the queried range, so the empty results below come from the missing
    // access and not from missing data.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("local/cal/e.ics")), event));
    // An open with access deals with a leftover journal; that this one is still there at the end
    // shows the store did not start on it.
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral(".ondrel-journal.json")), "{}"));
    access.setStatus(EntityType::event, GetParam().status);
    access.setStatus(EntityType::reminder, GetParam().status);
    EventStore store(root, access);

    EXPECT_FALSE(store.hasCalendarAccess());
    EXPECT_FALSE(store.hasReminderAccess());
    EXPECT_TRUE(store.calendars(EntityType::event).isEmpty());
    EXPECT_TRUE(store.sources().isEmpty());
    EXPECT_TRUE(store.eventAccounts().isEmpty());
    EXPECT_TRUE(
        store.events(store.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt)).isEmpty());
    EXPECT_FALSE(store.calendarItem(QStringLiteral("e")));
    StoreCalendar calendar = store.makeCalendar(std::nullopt);
    calendar.title = QStringLiteral("Pickleball");
    EXPECT_THROW(store.saveCalendar(calendar, true), EventStoreError);
    StoreReminder reminder = store.makeReminder();
    reminder.calendarId = QStringLiteral("vdir:local/cal");
    EXPECT_THROW(store.save(reminder, true), EventStoreError);
    EXPECT_EQ(itemFiles(), QStringList(QStringLiteral("local/cal/e.ics")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
}

// writeOnly is among them: a kind that cannot be read counts as not accessible, and writes to it
// are refused too.
INSTANTIATE_TEST_SUITE_P(
    Statuses, EventStoreWithoutAccessTest,
    ::testing::Values(StatusCase{"writeOnly", AuthorizationStatus::writeOnly},
                      StatusCase{"denied", AuthorizationStatus::denied},
                      StatusCase{"restricted", AuthorizationStatus::restricted},
                      StatusCase{"notDetermined", AuthorizationStatus::notDetermined}),
    [](const ::testing::TestParamInfo<StatusCase> &input) {
        return std::string(input.param.name);
    });

TEST(EventStoreOneSideAccess, EachKindIsAskedOnItsOwn)
{
    EventStoreFolder folder;
    // Events keep the status the folder helper starts with, which lets the calendar below be
    // saved. The equal titles leave the kind as the difference between the save that works and the
    // one that throws.
    folder.access.setStatus(EntityType::reminder, AuthorizationStatus::denied);
    EventStore store(folder.root, folder.access);
    StoreCalendar calendar = store.makeCalendar(std::nullopt);
    calendar.title = QStringLiteral("Pickleball");
    store.saveCalendar(calendar, true);
    StoreCalendar list = store.makeReminderList();
    list.title = QStringLiteral("Pickleball");
    EXPECT_THROW(store.saveCalendar(list, true), EventStoreError);
    EXPECT_EQ(store.calendars(EntityType::event).size(), 1);
    EXPECT_TRUE(store.calendars(EntityType::reminder).isEmpty());
}

} // namespace
