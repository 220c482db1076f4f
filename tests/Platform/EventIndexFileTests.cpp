/*
 * Checks the index that an event store keeps of the files it has parsed. An earlier store writes
 * its items and is destroyed, which leaves the index on disk; then a file or the index is changed,
 * and a new store is opened on the same folder and queried. The new store may answer from the
 * index only while a file is unchanged, and must parse the file otherwise. Several tests run both
 * with readAhead before the first query and without it, because either way must give the same
 * answer.
 */
#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventIndexFile.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

// How the file of the event is changed behind the store's back between two runs.
enum class Edit
{
    sameSizeAndTime,
    newerTime,
    otherSize,
    editedByAnotherProgram,
    // In this case and the next the event's file is rewritten too, with its old size and time, so
    // a title of Omega shows that the file was parsed.
    damagedIndex,
    truncatedIndex,
};

struct KeptIndexCase
{
    const char *name;
    Edit edit;
    // True when the new store finishes readAhead before the query; false when the query itself is
    // the first look at the files.
    bool readAhead;
    // The title a store made anew reads.
    QString expected;
};

// A folder with one event written by a run that is over.
class EarlierRun : protected EventStoreFolder
{
protected:
    // The path of the one event's file, written by a run that is over.
    QString writeInAnEarlierRun()
    {
        // Held by pointer so that the store can be ended inside this function, before a test
        // touches its files.
        auto earlier = std::make_unique<EventStore>(root, access);
        StoreCalendar calendar = earlier->makeCalendar(std::nullopt);
        calendar.title = QStringLiteral("Pickleball");
        earlier->saveCalendar(calendar, true);
        StoreEvent event = earlier->makeEvent();
        event.calendarId = calendar.identifier;
        event.title = QStringLiteral("Alpha");
        event.startDate = utc(4, 18);
        event.endDate = utc(4, 19);
        earlier->save(event, Span::thisEvent, true);
        // A store that goes waits for its index to be kept.
        earlier.reset();
        // With no file written, value(0) gives an empty name where an index would be out of range.
        return path(itemFiles().value(0));
    }

    // The word struct is needed, because stat is also the name of a function.
    static struct stat statOf(const QString &file)
    {
        struct stat status
        {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        return status;
    }

    static void setTime(const QString &file, const timespec &modified)
    {
        // The first time is that of access, the second that of modification. The change time can't
        // be set this way: the system moves it on with each such call.
        const timespec times[2] = {modified, modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    static void edit(const QString &file, Edit how)
    {
        // Read before the write below, which gives the file a new time.
        const timespec before = statOf(file).st_mtim;
        const QByteArray text = read(file);
        // "Omega" is as long as "Alpha", so the size stays the same; "Omega two" is four bytes
        // longer.
        if (how == Edit::otherSize || how == Edit::editedByAnotherProgram) {
            ASSERT_TRUE(TestFiles::write(
                file, QByteArray(text).replace("SUMMARY:Alpha", "SUMMARY:Omega two")));
        } else {
            ASSERT_TRUE(
                TestFiles::write(file, QByteArray(text).replace("SUMMARY:Alpha", "SUMMARY:Omega")));
        }
        // Keeps the time the write itself gave, so size and time both differ, as after an ordinary
        // edit.
        if (how == Edit::editedByAnotherProgram)
            return;
        // The old time is put back, so that otherSize differs in size but not in modification
        // time. newerTime adds one whole second while the size stays as it was.
        timespec after = before;
        if (how == Edit::newerTime)
            after.tv_sec += 1;
        setTime(file, after);
    }
};

class KeptIndexTest : public ::testing::TestWithParam<KeptIndexCase>, protected EarlierRun
{};

TEST_P(KeptIndexTest, AStartTakesAFileFromTheKeptIndexOnlyWhileTheFileIsAsItWasRead)
{
    const QString file = writeInAnEarlierRun();
    // Without an index on disk the store would have to parse the file, and the cases would pass
    // without testing anything.
    ASSERT_TRUE(QFile::exists(EventIndexFile::path(root)));
    edit(file, GetParam().edit);
    if (GetParam().edit == Edit::damagedIndex) {
        // Overwrites the index after the file's edit, so neither of the two still matches what the
        // earlier run left.
        ASSERT_TRUE(TestFiles::write(EventIndexFile::path(root), "OIDX and then nothing useful"));
    }
    if (GetParam().edit == Edit::truncatedIndex) {
        const QByteArray kept = read(EventIndexFile::path(root));
        // The first half is left intact, so the start of the index still looks right and the
        // damage shows only further on.
        ASSERT_TRUE(TestFiles::write(EventIndexFile::path(root), kept.first(kept.size() / 2)));
    }

    EventStore started(root, access);
    if (GetParam().readAhead)
        QCoro::waitFor(started.readAhead());
    const QList<StoreEvent> events =
        started.events(started.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));

    // Stops here on an empty list, where first() would not be valid. A count of one also rules out
    // the event being taken from both the index and the file.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().title, GetParam().expected);
}

// A file rewritten with its size and modification time as before still has a new change time.
const KeptIndexCase keptIndexCases[] = {
    {"SameSizeAndTime", Edit::sameSizeAndTime, true, QStringLiteral("Omega")},
    {"SameSizeAndTimeWithoutReadingAhead", Edit::sameSizeAndTime, false, QStringLiteral("Omega")},
    {"NewerTime", Edit::newerTime, true, QStringLiteral("Omega")},
    {"NewerTimeWithoutReadingAhead", Edit::newerTime, false, QStringLiteral("Omega")},
    {"OtherSize", Edit::otherSize, true, QStringLiteral("Omega two")},
    {"EditedByAnotherProgram", Edit::editedByAnotherProgram, true, QStringLiteral("Omega two")},
    {"DamagedIndex", Edit::damagedIndex, true, QStringLiteral("Omega")},
    {"DamagedIndexWithoutReadingAhead", Edit::damagedIndex, false, QStringLiteral("Omega")},
    {"TruncatedIndex", Edit::truncatedIndex, true, QStringLiteral("Omega")},
};

// The row's name becomes part of the test's name, so it has to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Edits, KeptIndexTest, ::testing::ValuesIn(keptIndexCases),
                         [](const auto &param) { return std::string(param.param.name); });

// What the kept index holds is what the files hold: a store that takes it answers as one that
// parsed every file, reminders, zones, alarms and a file it cannot use included.
TEST(KeptIndex, AStoreThatTakesTheKeptIndexAnswersAsOneThatParsedTheFiles)
{
    EventStoreFolder folder;
    {
        EventStore earlier(folder.root, folder.access);
        StoreCalendar list = earlier.makeCalendar(std::nullopt);
        list.title = QStringLiteral("Reminders");
        list.entityType = EntityType::reminder;
        earlier.saveCalendar(list, true);
        StoreCalendar calendar = earlier.makeCalendar(std::nullopt);
        calendar.title = QStringLiteral("Events");
        earlier.saveCalendar(calendar, true);
        // The remainders vary the items. index % 28 keeps the day between 1 and 28, so 28 and 29
        // fall on days 1 and 2 again. index % 3 completes ten of the thirty reminders, and index %
        // 5 makes six of the events all-day.
        for (int index = 0; index < 30; ++index) {
            StoreReminder reminder = earlier.makeReminder();
            reminder.calendarId = list.identifier;
            reminder.title = QStringLiteral("Book %1").arg(index);
            reminder.notes = QStringLiteral("vc-session-id:%1").arg(index);
            reminder.dueDateComponents =
                DateComponents{2026, 3, 1 + index % 28, 7, 30, 0, QStringLiteral("America/Denver")};
            reminder.alarms = {StoreAlarm::absolute(EventStoreFolder::utc(1 + index % 28, 12))};
            reminder.completed = index % 3 == 0;
            if (reminder.completed)
                reminder.completionDate = EventStoreFolder::utc(1, 9);
            // Passing false leaves the saving to the one commit after the loop.
            earlier.save(reminder, false);
            StoreEvent event = earlier.makeEvent();
            event.calendarId = calendar.identifier;
            event.title = QStringLiteral("Play %1").arg(index);
            event.location = QStringLiteral("Court %1").arg(index % 4);
            event.allDay = index % 5 == 0;
            event.startDate = EventStoreFolder::utc(1 + index % 28, 18);
            // 5400 seconds is an hour and a half, so an event runs from 18:00 to 19:30 UTC.
            event.endDate = event.startDate.addSecs(5400);
            event.availability =
                index % 2 == 0 ? StoreEvent::Availability::free : StoreEvent::Availability::busy;
            event.alarms = {StoreAlarm::relative(-300)};
            earlier.save(event, Span::thisEvent, false);
        }
        earlier.commit();
    }
    const QString eventsFolder = QFileInfo(folder.path(folder.itemFiles().value(0))).absolutePath();
    // A calendar that is opened and never closed. It may add nothing to the answers and must not
    // keep the other files from being read.
    ASSERT_TRUE(
        TestFiles::write(eventsFolder + QStringLiteral("/broken.ics"), "BEGIN:VCALENDAR\r\n"));
    // Returns events and reminders as a pair, so that two stores can be compared in one step.
    const auto everything = [&](EventStore &store) {
        return std::make_pair(
            store.events(store.predicateForEvents(EventStoreFolder::utc(1, 0),
                                                  EventStoreFolder::utc(31, 0), std::nullopt)),
            store.reminders(store.predicateForReminders(std::nullopt)));
    };
    // Leaves this store nothing to take, so its answers must come from parsing the files.
    ASSERT_TRUE(QFile::remove(EventIndexFile::path(folder.root)));
    EventStore parsing(folder.root, folder.access);
    const auto parsed = everything(parsing);
    {
        // Reads all the files and then goes, which leaves an index that was made with the broken
        // file present.
        EventStore keeping(folder.root, folder.access);
        QCoro::waitFor(keeping.readAhead());
    }
    ASSERT_TRUE(QFile::exists(EventIndexFile::path(folder.root)));

    EventStore started(folder.root, folder.access);
    QCoro::waitFor(started.readAhead());
    const auto taken = everything(started);

    // The counts are checked as well, because two empty answers would also be equal.
    EXPECT_EQ(taken.first.size(), 30);
    EXPECT_EQ(taken.second.size(), 30);
    EXPECT_EQ(taken, parsed);
}

// A start takes what the index holds for a file that is as it was, without reading the file: here
// the index says what the file does not, and the store answers what the index says.
class ServedFromIndexTest : public ::testing::TestWithParam<bool>, protected EarlierRun
{};

TEST_P(ServedFromIndexTest, AStartServesAnUnchangedFileFromTheIndexWithoutParsingIt)
{
    const QString file = writeInAnEarlierRun();
    EventIndexFile::Folders kept = EventIndexFile::load(root);
    // The index lists its folders by their path relative to the root.
    const QString folderPath = QDir(root).relativeFilePath(QFileInfo(file).absolutePath());
    // Looking up a path that isn't there would add an empty folder. The count catches that before
    // begin() is used on it.
    ASSERT_EQ(kept[folderPath].size(), 1u);
    // A reference, so the new title below goes into kept and is saved with it.
    EventIndexFile::Entry &entry = kept[folderPath].begin()->second;
    std::get<StoreEvent>(*entry.value).title = QStringLiteral("As the index holds it");
    // Only the index is rewritten. The event's file keeps its size and times, so the entry still
    // counts as current.
    EventIndexFile::save(root, kept);

    EventStore started(root, access);
    if (GetParam())
        QCoro::waitFor(started.readAhead());
    const QList<StoreEvent> events =
        started.events(started.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));

    ASSERT_EQ(events.size(), 1);
    // The file still says Alpha, so this title can have come only from the index.
    EXPECT_EQ(events.first().title, QStringLiteral("As the index holds it"));
}

INSTANTIATE_TEST_SUITE_P(Starts, ServedFromIndexTest, ::testing::Values(true, false),
                         [](const auto &param) {
                             return std::string(param.param ? "ReadingAhead" : "AtTheFirstLook");
                         });

} // namespace

// A kill while the index was written leaves its temporary sibling; the next start takes it away
// and leaves every other file beside the index alone.
class IndexLeftoverTest : public ::testing::TestWithParam<bool>, protected EarlierRun
{};

TEST_P(IndexLeftoverTest, AStartRemovesWhatAnIndexWriteCutShortLeftAndNothingElse)
{
    writeInAnEarlierRun();
    const QString index = EventIndexFile::path(root);
    // The index's own name, then a dot and six letters or digits, is what marks a leftover.
    const QString leftover = index + QStringLiteral(".aZ09bQ");
    // Three near misses: a suffix of three letters, one of seven characters, and the right suffix
    // on a file that isn't the index.
    const QStringList others = {index + QStringLiteral(".old"), index + QStringLiteral(".aZ09bQ7"),
                                root + QStringLiteral("/notes.aZ09bQ")};
    const QStringList planted = others + QStringList{leftover};
    // Planted after the earlier store has gone, so only the store started below can take a file
    // away.
    for (const QString &file : planted)
        ASSERT_TRUE(TestFiles::write(file, "written before the kill"));

    EventStore started(root, access);
    if (GetParam())
        QCoro::waitFor(started.readAhead());
    // Asked in both cases. Without readAhead this is the first look at the folder, and the
    // leftover has to be gone once it returns.
    started.events(started.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));

    EXPECT_FALSE(QFile::exists(leftover));
    for (const QString &file : others)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, IndexLeftoverTest, ::testing::Values(true, false),
                         [](const auto &param) {
                             return std::string(param.param ? "ReadingAhead" : "AtTheFirstLook");
                         });
