#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/VdirFiles.h"
#include "Platform/FileLock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const QString busyText =
    QStringLiteral("Another copy of Ondrel is updating the calendars. Try again in a moment.");

class EventStoreFaultTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    EventStore store{root, access};

    StoreCalendar newCalendar(const QString &title)
    {
        StoreCalendar calendar = store.makeCalendar(std::nullopt);
        calendar.title = title;
        store.saveCalendar(calendar, true);
        return calendar;
    }

    StoreEvent newEvent(const StoreCalendar &calendar, const QString &location)
    {
        StoreEvent event = store.makeEvent();
        event.calendarId = calendar.identifier;
        event.title = QStringLiteral("Open Play");
        event.location = location;
        event.startDate = utc(12, 18);
        event.endDate = utc(12, 19);
        event.notes = QStringLiteral("vc-session-id:1");
        store.save(event, Span::thisEvent);
        return event;
    }

    QList<StoreEvent> allEvents(EventStore &target)
    {
        return target.events(target.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt));
    }

    // The one calendar folder of the local account, relative to the root.
    QString onlyFolder() const
    {
        const QDir local(path(QStringLiteral("local")));
        return QStringLiteral("local/") +
               local.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    }

    // Every file below the root but the lock file, with its bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> found;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            if (!file.endsWith(QStringLiteral(".ondrel-lock")))
                found.insert(QDir(root).relativeFilePath(file), read(file));
        }
        return found;
    }
};

TEST_F(EventStoreFaultTest, AnEmptyLocationIsLeftOutAndTheEventCanChangeAgain)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QString());
    const QString file =
        path(onlyFolder() + QLatin1Char('/') + event.identifier + QStringLiteral(".ics"));
    EXPECT_FALSE(unfolded(file).contains(QStringLiteral("LOCATION")));

    EventStore reopened(root, access);
    QList<StoreEvent> events = allEvents(reopened);
    ASSERT_EQ(events.size(), 1);
    EXPECT_FALSE(events.first().parsedWithErrors);
    EXPECT_EQ(events.first().location.value_or(QString()), QString());

    StoreEvent moved = events.first();
    moved.startDate = utc(12, 19);
    moved.endDate = utc(12, 20);
    moved.location = QString();
    reopened.save(moved, Span::thisEvent);
    EXPECT_TRUE(unfolded(file).contains(QStringLiteral("DTSTART:20260312T190000Z")));
}

struct EarlierFile
{
    const char *name;
    QByteArray extraLines;
    bool rewritten;
};

class EventStoreEarlierFileTest : public EventStoreFaultTest,
                                  public ::testing::WithParamInterface<EarlierFile>
{};

// Files an earlier version wrote with empty text lines, which libical reads as errors.
TEST_P(EventStoreEarlierFileTest, HealsOnlyWhenEveryErrorIsAnEmptyValueOfItsOwn)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const QString file = path(onlyFolder() + QStringLiteral("/old.ics"));
    const QByteArray contents = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ondrel//Ondrel//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Open Play\r\nLOCATION:\r\n"
                                "DESCRIPTION:vc-session-id:1\r\nDTSTART:20260312T180000Z\r\n"
                                "DTEND:20260312T190000Z\r\n" +
                                GetParam().extraLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(TestFiles::write(file, contents));

    QList<StoreEvent> events = allEvents(store);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().parsedWithErrors, !GetParam().rewritten);
    StoreEvent moved = events.first();
    moved.startDate = utc(12, 19);
    moved.endDate = utc(12, 20);
    moved.location = QString();

    if (!GetParam().rewritten) {
        EXPECT_THROW(store.save(moved, Span::thisEvent), EventStoreError);
        EXPECT_EQ(read(file), contents);
        return;
    }
    store.save(moved, Span::thisEvent);
    const QString text = unfolded(file);
    EXPECT_TRUE(text.contains(QStringLiteral("DTSTART:20260312T190000Z")));
    EXPECT_FALSE(text.contains(QStringLiteral("LOCATION")));
    EXPECT_FALSE(text.contains(QStringLiteral("X-LIC-ERROR")));
    EXPECT_FALSE(allEvents(store).first().parsedWithErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EventStoreEarlierFileTest,
    ::testing::Values(EarlierFile{"emptyLocation", "", true},
                      EarlierFile{"emptyLocationAndUrl", "URL:\r\n", true},
                      EarlierFile{"foreignProperty", "PROXIMITY:ARRIVE\r\n", false},
                      EarlierFile{"foreignEmptyProperty", "X-OTHER-APP:\r\n", false},
                      EarlierFile{"foreignEmptyInAlarm",
                                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:\r\n"
                                  "TRIGGER:-PT5M\r\nEND:VALARM\r\n",
                                  false}),
    [](const ::testing::TestParamInfo<EarlierFile> &input) {
        return std::string(input.param.name);
    });

// An item file far larger than any event is never read, only listed.
TEST_F(EventStoreFaultTest, ALargeItemFileIsSkippedListedOncePerSyncAndNeverTouched)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent good = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString large = path(onlyFolder() + QStringLiteral("/large.ics"));
    const QByteArray contents = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:large\r\nDTSTART:20260312T100000Z\r\n"
                                "DESCRIPTION:" +
                                QByteArray(2 * 1024 * 1024, 'x') +
                                "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(TestFiles::write(large, contents));
    LogCapture capture;

    EventStore reopened(root, access);
    for (int sync = 0; sync < 2; ++sync) {
        reopened.listSkippedFilesAgain();
        const QList<StoreEvent> events = allEvents(reopened);
        allEvents(reopened);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.first().identifier, good.identifier);
    }
    const QStringList warnings = capture.warnings();
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("large.ics in Pickleball was skipped: it "
                                                         "is too large (over 1 MiB).")));
    EXPECT_FALSE(reopened.calendarItem(QStringLiteral("large")));
    EXPECT_THROW(reopened.removeCalendar(calendar, true), EventStoreError);
    EXPECT_EQ(read(large), contents);
}

TEST_F(EventStoreFaultTest, TheBoundedReadStopsAtItsLimit)
{
    const QString file = path(QStringLiteral("bytes"));
    ASSERT_TRUE(TestFiles::write(file, QByteArray(100, 'a')));
    EXPECT_EQ(VdirFiles::readAtMost(file, 100), QByteArray(100, 'a'));
    EXPECT_FALSE(VdirFiles::readAtMost(file, 99));
    EXPECT_FALSE(VdirFiles::readAtMost(path(QStringLiteral("missing")), 100));
}

struct ForeignJournal
{
    const char *name;
    // Relative to the root; {folder} is the store's calendar folder.
    std::vector<const char *> renames; // from, to, from, to…
    std::vector<const char *> deletions;
    std::vector<const char *> removedFolders;
};

class EventStoreForeignJournalTest : public EventStoreFaultTest,
                                     public ::testing::WithParamInterface<ForeignJournal>
{};

TEST_P(EventStoreForeignJournalTest, IsSetAsideAndTouchesNothing)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString folder = onlyFolder();
    // What other programs keep in the calendar tree.
    ASSERT_TRUE(TestFiles::write(path(folder + QStringLiteral("/khal-made.ics")), "khal"));
    ASSERT_TRUE(
        TestFiles::write(path(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp.x")), "hidden"));
    ASSERT_TRUE(TestFiles::write(
        path(QStringLiteral("work/cal/") + event.identifier + QStringLiteral(".ics")), "synced"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("work/cal/displayname")), "Work"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("local/displayname")), "Mine"));
    // A temporary file ready to go where the journal says.
    ASSERT_TRUE(TestFiles::write(path(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp")),
                                 "replacement"));
    const auto expand = [&](const std::vector<const char *> &names) {
        QStringList list;
        for (const char *name : names)
            list.append(QString::fromLatin1(name));
        list.replaceInStrings(QStringLiteral("{folder}"), folder);
        list.replaceInStrings(QStringLiteral("{uid}"), event.identifier);
        return list;
    };
    const QStringList renames = expand(GetParam().renames);
    QJsonArray renameArray;
    for (qsizetype index = 0; index + 1 < renames.size(); index += 2)
        renameArray.append(QJsonObject{{QStringLiteral("from"), renames.at(index)},
                                       {QStringLiteral("to"), renames.at(index + 1)}});
    const QJsonObject journal{
        {QStringLiteral("renames"), renameArray},
        {QStringLiteral("deletions"), QJsonArray::fromStringList(expand(GetParam().deletions))},
        {QStringLiteral("removedFolders"),
         QJsonArray::fromStringList(expand(GetParam().removedFolders))}};
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral(".ondrel-journal.json")),
                                 QJsonDocument(journal).toJson()));
    QMap<QString, QByteArray> before = files();
    before.remove(QStringLiteral(".ondrel-journal.json"));
    before.remove(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp"));
    LogCapture capture;

    EventStore reopened(root, access);
    EXPECT_EQ(allEvents(reopened).size(), 1);

    QMap<QString, QByteArray> after = files();
    const QStringList kept = after.keys().filter(QStringLiteral(".ondrel-journal.json.damaged-"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(after.take(kept.first()), QJsonDocument(journal).toJson());
    // Its own leftovers go, as after any interrupted commit.
    EXPECT_EQ(after, before);
    const QStringList warnings = capture.warnings().filter(QStringLiteral("journal"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QFileInfo(kept.first()).fileName()));
}

INSTANTIATE_TEST_SUITE_P(
    Journals, EventStoreForeignJournalTest,
    ::testing::Values(
        ForeignJournal{"deletesAForeignFileInOurCalendar", {}, {"{folder}/khal-made.ics"}, {}},
        ForeignJournal{"deletesAnItemOfAForeignCalendar", {}, {"work/cal/{uid}.ics"}, {}},
        ForeignJournal{"overwritesAForeignFile",
                       {"{folder}/.khal-made.ics.ondrel-tmp", "{folder}/khal-made.ics"},
                       {},
                       {}},
        ForeignJournal{"movesAFileElsewhere",
                       {"{folder}/.khal-made.ics.ondrel-tmp", "{folder}/{uid}.ics"},
                       {},
                       {}},
        ForeignJournal{"overwritesAnAccountsTitle",
                       {"{folder}/.khal-made.ics.ondrel-tmp", "local/displayname"},
                       {},
                       {}},
        ForeignJournal{"removesAForeignCalendar", {}, {}, {"work/cal"}}),
    [](const ::testing::TestParamInfo<ForeignJournal> &input) {
        return std::string(input.param.name);
    });

// Another copy of the program, on the same calendar folder, in the middle of an update.
TEST_F(EventStoreFaultTest, AnUpdateOfAnotherCopyIsWaitedForAFewSecondsThenRefused)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    EventStore other(root, access);
    other.beginUpdate();
    const QMap<QString, QByteArray> before = files();

    QElapsedTimer waited;
    waited.start();
    try {
        newEvent(calendar, QStringLiteral("Nettleholt"));
        FAIL() << "the commit went through";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(), busyText);
    }
    EXPECT_GE(waited.elapsed(), 2000);
    EXPECT_EQ(files(), before);

    other.endUpdate();
    store.beginUpdate();
    newEvent(calendar, QStringLiteral("Nettleholt"));
    newEvent(calendar, QStringLiteral("Elmstead"));
    store.endUpdate();
    EXPECT_EQ(allEvents(other).size(), 2);
}

// A lock file that cannot be opened (a folder in its place, or one left by another user) could
// hide another copy: the store writes nothing rather than guess.
TEST_F(EventStoreFaultTest, ALockThatCannotBeTakenRefusesEveryWrite)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    // The commit that made the calendar left its lock file behind, as every commit does.
    QFile::remove(path(QStringLiteral(".ondrel-lock")));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral(".ondrel-lock")));
    const QMap<QString, QByteArray> before = files();

    try {
        newEvent(calendar, QStringLiteral("Nettleholt"));
        FAIL() << "the commit went through";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(), busyText);
    }
    EXPECT_THROW(store.beginUpdate(), EventStoreError);
    EXPECT_EQ(files(), before);
}

TEST_F(EventStoreFaultTest, AnUpdateWaitsItsTurnWhileAnotherCopyFinishes)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    FileLock other(path(QStringLiteral(".ondrel-lock")));
    ASSERT_TRUE(other.acquire());
    std::thread finishing([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.release();
    });
    newEvent(calendar, QStringLiteral("Nettleholt"));
    finishing.join();
    EXPECT_EQ(allEvents(store).size(), 1);
}

} // namespace
