/*
 * Puts damaged, foreign, oversized or blocked files in the calendar folder and checks that the
 * store skips or refuses them and keeps their bytes. Many tests make a calendar and an event
 * through the fixture's store, change the disk behind it and open a second store, because a
 * journal is dealt with on opening. LogCapture starts just before that open, so it holds the
 * warnings of the second store. The lock tests instead let two holders compete for one lock file
 * and compare files() before and after.
 */
#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/EventStoreJournal.h"
#include "Platform/EventStore/VdirFiles.h"
#include "Platform/FileLock.h"
#include "support/StrangeFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared whole by the lock tests, so a change to the store's wording has to be made here too.
const QString busyText =
    QStringLiteral("Another copy of Ondrel is updating the calendars. Try again in a moment.");

class EventStoreFaultTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    // Opened on the root before a test plants anything in it; what is planted later is met by this
    // store only when it looks at the files again.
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
        // Without a third argument the save commits at once: the file is on disk when this
        // returns, and a refused commit throws out of here.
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
        // value(0) gives an empty string when there is no folder, so a calendar must have been
        // saved first. With two calendars the result would be whichever is listed first.
        return QStringLiteral("local/") +
               local.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    }

    // Every file below the root but the lock file, with its bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> found;
        // Hidden files are included because the journal and the temporary files begin with a dot.
        // Links to folders are not followed, so what lies outside the root has to be checked
        // separately.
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
    // libical would report an empty text line as an error when the file is next read, so an empty
    // location has to be written as no line at all.
    EXPECT_FALSE(unfolded(file).contains(QStringLiteral("LOCATION")));

    EventStore reopened(root, access);
    QList<StoreEvent> events = allEvents(reopened);
    ASSERT_EQ(events.size(), 1);
    EXPECT_FALSE(events.first().parsedWithErrors);
    EXPECT_EQ(events.first().location.value_or(QString()), QString());

    StoreEvent moved = events.first();
    moved.startDate = utc(12, 19);
    moved.endDate = utc(12, 20);
    // The location is set to an empty string again, so the second write has to leave it out as
    // well.
    moved.location = QString();
    reopened.save(moved, Span::thisEvent);
    EXPECT_TRUE(unfolded(file).contains(QStringLiteral("DTSTART:20260312T190000Z")));
}

struct EarlierFile
{
    const char *name;
    QByteArray extraLines;
    // True when the store may repair the file on the next save; false when the save must throw and
    // leave the bytes alone.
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
    // A file that can be repaired already reads as free of errors here, before a save has
    // rewritten it.
    EXPECT_EQ(events.first().parsedWithErrors, !GetParam().rewritten);
    StoreEvent moved = events.first();
    moved.startDate = utc(12, 19);
    moved.endDate = utc(12, 20);
    moved.location = QString();

    if (!GetParam().rewritten) {
        EXPECT_THROW(store.save(moved, Span::thisEvent), EventStoreError);
        // Compared byte for byte: not even the empty LOCATION, which could be repaired on its own,
        // may have been taken out.
        EXPECT_EQ(read(file), contents);
        return;
    }
    store.save(moved, Span::thisEvent);
    const QString text = unfolded(file);
    EXPECT_TRUE(text.contains(QStringLiteral("DTSTART:20260312T190000Z")));
    EXPECT_FALSE(text.contains(QStringLiteral("LOCATION")));
    // libical keeps its parse errors as X-LIC-ERROR properties on the component; they must not be
    // written out with the event.
    EXPECT_FALSE(text.contains(QStringLiteral("X-LIC-ERROR")));
    EXPECT_FALSE(allEvents(store).first().parsedWithErrors);
}

// The file has an empty LOCATION in each case. An empty URL beside it can still be repaired, but
// one line the store does not drop, such as an empty X-OTHER-APP or an empty DESCRIPTION inside an
// alarm, keeps the whole file from being rewritten.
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

// An item file far larger than any event is never read, only listed, once a launch.
TEST_F(EventStoreFaultTest, ALargeItemFileIsSkippedListedOnceALaunchAndNeverTouched)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent good = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString large = path(onlyFolder() + QStringLiteral("/large.ics"));
    // The text alone is 2,097,152 bytes against a limit of 1,048,576; the rest is a valid event,
    // so it is the size that keeps the file out.
    const QByteArray contents = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:large\r\nDTSTART:20260312T100000Z\r\n"
                                "DESCRIPTION:" +
                                QByteArray(2 * 1024 * 1024, 'x') +
                                "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(TestFiles::write(large, contents));
    LogCapture capture;

    EventStore reopened(root, access);
    // Two queries in each of two passes make four, and one warning is allowed for all of them.
    for (int sync = 0; sync < 2; ++sync) {
        const QList<StoreEvent> events = allEvents(reopened);
        allEvents(reopened);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.first().identifier, good.identifier);
    }
    const QStringList warnings = capture.warnings();
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("large.ics in Pickleball was skipped: it "
                                                         "is too large (over 1 MiB).")));
    EXPECT_FALSE(reopened.calendarItem(QStringLiteral("large")));
    // Removing the calendar would take with it a file the store has not read, so the removal is
    // refused.
    EXPECT_THROW(reopened.removeCalendar(calendar, true), EventStoreError);
    EXPECT_EQ(read(large), contents);
}

TEST_F(EventStoreFaultTest, TheBoundedReadStopsAtItsLimit)
{
    const QString file = path(QStringLiteral("bytes"));
    ASSERT_TRUE(TestFiles::write(file, QByteArray(100, 'a')));
    // The limit itself is allowed: 100 bytes pass at 100. One byte too many gives no result at all
    // instead of the first 99 bytes, and a missing file gives none as well.
    EXPECT_EQ(VdirFiles::readAtMost(file, 100), QByteArray(100, 'a'));
    EXPECT_FALSE(VdirFiles::readAtMost(file, 99));
    EXPECT_FALSE(VdirFiles::readAtMost(path(QStringLiteral("missing")), 100));
}

struct ForeignJournal
{
    const char *name;
    // Relative to the root; {folder} is the store's calendar folder, {foreign} another program's
    // named the way the store names its own, {linked} a link to a folder outside the root that
    // holds a copy of one of the store's calendars, {item} an item name the store could give.
    std::vector<const char *> renames; // from, to, from, to…
    // Paths are written as in renames; {uid} is the identifier of the event the test saves.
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
    // The added .x makes this no temporary file of the store, so it must outlive the cleanup that
    // removes the one without it.
    ASSERT_TRUE(
        TestFiles::write(path(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp.x")), "hidden"));
    // Has the name of the store's own event but lies in a calendar the store did not make; the
    // name alone must not be enough.
    ASSERT_TRUE(TestFiles::write(
        path(QStringLiteral("work/cal/") + event.identifier + QStringLiteral(".ics")), "synced"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("work/cal/displayname")), "Work"));
    ASSERT_TRUE(TestFiles::write(path(QStringLiteral("local/displayname")), "Mine"));
    const QString item = QStringLiteral("7D1C4E2A-93B0-4F5E-8A61-2C9D0B7E4F13.ics");
    // Folder and item are named like the store's own, but the folder gets no ondrel.json, and that
    // is what sets it apart.
    const QString foreign = QStringLiteral("work/3f0a9c4e-6b1d-4e8a-9f27-5c3b1d0e8a64");
    ASSERT_TRUE(TestFiles::write(path(foreign + QLatin1Char('/') + item), "caldav"));
    ASSERT_TRUE(TestFiles::write(path(foreign + QStringLiteral("/displayname")), "Shared"));
    ASSERT_TRUE(TestFiles::write(path(foreign + QStringLiteral("/color")), "#00ff00"));
    const QString outside = home.filePath(QStringLiteral("outside"));
    // This folder does carry a record, so it is the link in the path that has to give it away.
    const QMap<QString, QByteArray> outsideFiles{
        {item, "outside"},
        {QStringLiteral("ondrel.json"), R"({"id":"copy","entityType":"event"})"}};
    for (auto file = outsideFiles.cbegin(); file != outsideFiles.cend(); ++file)
        ASSERT_TRUE(TestFiles::write(outside + QLatin1Char('/') + file.key(), file.value()));
    const QString linked = QStringLiteral("local/b8e2d7f1-0c4a-4d69-a3e5-91f6c2b04d7e");
    ASSERT_TRUE(QFile::link(outside, path(linked)));
    // A temporary file ready to go where the journal says.
    ASSERT_TRUE(TestFiles::write(path(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp")),
                                 "replacement"));
    const auto expand = [&](const std::vector<const char *> &names) {
        QStringList list;
        for (const char *name : names)
            list.append(QString::fromLatin1(name));
        list.replaceInStrings(QStringLiteral("{folder}"), folder);
        list.replaceInStrings(QStringLiteral("{uid}"), event.identifier);
        list.replaceInStrings(QStringLiteral("{foreign}"), foreign);
        list.replaceInStrings(QStringLiteral("{linked}"), linked);
        list.replaceInStrings(QStringLiteral("{item}"), item);
        return list;
    };
    const QStringList renames = expand(GetParam().renames);
    QJsonArray renameArray;
    // Names are taken in pairs: indexes 0 and 1 form the first rename, 2 and 3 the next. A last
    // name without a partner is dropped.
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
    // The state before the open, less the two files that are expected to go: the journal, which
    // gets a new name, and the temporary file, which is cleared away.
    QMap<QString, QByteArray> before = files();
    before.remove(QStringLiteral(".ondrel-journal.json"));
    before.remove(folder + QStringLiteral("/.khal-made.ics.ondrel-tmp"));
    LogCapture capture;

    EventStore reopened(root, access);
    // The planted files hold no readable event and the linked folder adds none, so the store's own
    // event is the one result.
    EXPECT_EQ(allEvents(reopened).size(), 1);

    QMap<QString, QByteArray> after = files();
    const QStringList kept = after.keys().filter(QStringLiteral(".ondrel-journal.json.damaged-"));
    ASSERT_EQ(kept.size(), 1);
    // take also removes the entry, so the comparison below covers exactly the remaining files.
    EXPECT_EQ(after.take(kept.first()), QJsonDocument(journal).toJson());
    // Its own leftovers go, as after any interrupted commit.
    EXPECT_EQ(after, before);
    for (auto file = outsideFiles.cbegin(); file != outsideFiles.cend(); ++file)
        EXPECT_EQ(read(outside + QLatin1Char('/') + file.key()), file.value())
            << file.key().toStdString();
    // Planted files such as khal-made.ics are not calendars and may be logged too, so only the
    // lines about the journal are counted.
    const QStringList warnings = capture.warnings().filter(QStringLiteral("journal"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QFileInfo(kept.first()).fileName()));
}

// Each journal holds a step the store must not take, and one such step is enough to set the whole
// journal aside. In movesAFileElsewhere the target is the store's own item, but the temporary file
// is named for khal-made.ics, so source and target do not belong together.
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
        ForeignJournal{"removesAForeignCalendar", {}, {}, {"work/cal"}},
        ForeignJournal{
            "deletesAnItemOfAForeignCalendarNamedLikeOurs", {}, {"{foreign}/{item}"}, {}},
        ForeignJournal{
            "removesAForeignCalendarNamedLikeOurs", {}, {"{foreign}/{item}"}, {"{foreign}"}},
        ForeignJournal{"deletesAnItemThroughALinkedFolder", {}, {"{linked}/{item}"}, {}}),
    [](const ::testing::TestParamInfo<ForeignJournal> &input) {
        return std::string(input.param.name);
    });

// A commit that makes a calendar writes the store's record of it among its renames.
TEST_F(EventStoreFaultTest, AJournalMakingACalendarIsFinishedWithTheRecordItCarries)
{
    const QString folder = QStringLiteral("local/5a0e3c1b-7d2f-4b8e-9c6a-0f1e2d3c4b5a");
    const QString title = folder + QStringLiteral("/displayname");
    const QString record = folder + QStringLiteral("/ondrel.json");
    EventStoreJournal::Plan plan;
    // The record is still under its temporary name, so the folder has no ondrel.json yet by which
    // the store could know it as its own. It has to take that from the file the journal is about
    // to rename.
    plan.renames = {{VdirFiles::temporarySibling(folder, QStringLiteral("displayname")), title},
                    {VdirFiles::temporarySibling(folder, QStringLiteral("ondrel.json")), record}};
    // The line break at the end must not become part of the title.
    ASSERT_TRUE(TestFiles::write(path(plan.renames.at(0).first), "Pickleball\n"));
    ASSERT_TRUE(TestFiles::write(path(plan.renames.at(1).first),
                                 R"({"id":"MADE","entityType":"event","order":0})"));
    ASSERT_TRUE(EventStoreJournal::write(root, plan));
    LogCapture capture;

    EventStore reopened(root, access);
    const QList<StoreCalendar> calendars = reopened.calendars(EntityType::event);
    ASSERT_EQ(calendars.size(), 1);
    EXPECT_EQ(calendars.first().identifier, QStringLiteral("MADE"));
    EXPECT_EQ(calendars.first().title, QStringLiteral("Pickleball"));
    // Just the two finished files are left: the journal and the temporary names are gone. QMap
    // sorts its keys, so displayname comes before ondrel.json.
    EXPECT_EQ(files().keys(), QStringList({title, record}));
    EXPECT_TRUE(capture.warnings().isEmpty());
}

// A removal a kill interrupted after the calendar's record went: its folder holds nothing more.
TEST_F(EventStoreFaultTest, AJournalRemovingACalendarWhoseRecordWentIsFinished)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString folder = onlyFolder();
    EventStoreJournal::Plan plan;
    plan.deletions = {folder + QLatin1Char('/') + event.identifier + QStringLiteral(".ics")};
    plan.removedFolders = {folder};
    // Brings the folder to the point the killed commit had reached: the files are gone, the folder
    // and the journal are left.
    for (const QString &name :
         QStringList{plan.deletions.first(), folder + QStringLiteral("/displayname"),
                     folder + QStringLiteral("/ondrel.json")})
        ASSERT_TRUE(QFile::remove(path(name)));
    ASSERT_TRUE(EventStoreJournal::write(root, plan));
    LogCapture capture;

    EventStore reopened(root, access);
    EXPECT_TRUE(reopened.calendars(EntityType::event).isEmpty());
    // The folder may go although its record is missing, because nothing remains in it that could
    // belong to another program.
    EXPECT_FALSE(QFileInfo::exists(path(folder)));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(capture.warnings().isEmpty());
}

struct StrangeFile
{
    const char *name;
    const char *place; // relative to the root; {folder} is the store's calendar folder
    Strange kind;
    // The number expected for both looks together, not for each.
    int warnings;
};

class EventStoreStrangeFileTest : public EventStoreFaultTest,
                                  public ::testing::WithParamInterface<StrangeFile>
{};

// A pipe is never waited on, a device never read and a large file never taken into memory: the
// store opens and looks as often as it likes, with one warning for the file.
TEST_P(EventStoreStrangeFileTest, IsSkippedOnceWithoutWaitingOrReadingIt)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString folder = onlyFolder();
    const QString place = QString::fromLatin1(GetParam().place);
    ASSERT_TRUE(StrangeFiles::plant(
        path(QString(place).replace(QStringLiteral("{folder}"), folder)), GetParam().kind));
    // The peak is a high-water mark for the whole process and does not fall, so the difference
    // bounds what the second store added.
    const long peakBefore = StrangeFiles::peakResidentKilobytes();
    LogCapture capture;

    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test here instead of failing it.
    EventStore reopened(root, access);
    for (int look = 0; look < 2; ++look) {
        const QList<StoreEvent> events = allEvents(reopened);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.first().identifier, event.identifier);
        const QList<StoreCalendar> calendars = reopened.calendars(EntityType::event);
        ASSERT_EQ(calendars.size(), 1);
        // This holds in the cases that spoil displayname too, so the title must not depend on that
        // file alone.
        EXPECT_EQ(calendars.first().title, calendar.title);
        // The calendar was made without a colour, and an unreadable colour file has to look the
        // same as none.
        EXPECT_TRUE(calendars.first().color.isEmpty());
    }
    const QStringList warnings = capture.warnings();
    EXPECT_EQ(warnings.size(), GetParam().warnings)
        << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(StrangeFiles::peakResidentKilobytes() - peakBefore, 150 * 1024);
}

// A pipe or device in place of an item causes no warning, while a huge one causes one, also under
// a name the store could have given. Title, colour, record and journal files cause one for each of
// the three kinds.
INSTANTIATE_TEST_SUITE_P(
    Files, EventStoreStrangeFileTest,
    ::testing::Values(StrangeFile{"pipeAsTitle", "{folder}/displayname", Strange::pipe, 1},
                      StrangeFile{"deviceAsTitle", "{folder}/displayname", Strange::device, 1},
                      StrangeFile{"hugeTitle", "{folder}/displayname", Strange::huge, 1},
                      StrangeFile{"pipeAsColor", "{folder}/color", Strange::pipe, 1},
                      StrangeFile{"deviceAsColor", "{folder}/color", Strange::device, 1},
                      StrangeFile{"hugeColor", "{folder}/color", Strange::huge, 1},
                      StrangeFile{"pipeAsRecord", "{folder}/ondrel.json", Strange::pipe, 1},
                      StrangeFile{"deviceAsRecord", "{folder}/ondrel.json", Strange::device, 1},
                      StrangeFile{"hugeRecord", "{folder}/ondrel.json", Strange::huge, 1},
                      StrangeFile{"pipeAsItem", "{folder}/odd.ics", Strange::pipe, 0},
                      StrangeFile{"deviceAsItem", "{folder}/odd.ics", Strange::device, 0},
                      StrangeFile{"hugeItem", "{folder}/odd.ics", Strange::huge, 1},
                      StrangeFile{"hugeItemNamedLikeOurs",
                                  "{folder}/7D1C4E2A-93B0-4F5E-8A61-2C9D0B7E4F13.ics",
                                  Strange::huge, 1},
                      StrangeFile{"pipeAsJournal", ".ondrel-journal.json", Strange::pipe, 1},
                      StrangeFile{"deviceAsJournal", ".ondrel-journal.json", Strange::device, 1},
                      StrangeFile{"hugeJournal", ".ondrel-journal.json", Strange::huge, 1}),
    [](const ::testing::TestParamInfo<StrangeFile> &input) {
        return std::string(input.param.name);
    });

// A calendar program added a large attachment to one of the store's own events.
TEST_F(EventStoreFaultTest, AnOwnItemGrownPastTheLimitIsKnownKeptAndNeverRewritten)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    const StoreEvent event = newEvent(calendar, QStringLiteral("Nettleholt"));
    const QString file =
        path(onlyFolder() + QLatin1Char('/') + event.identifier + QStringLiteral(".ics"));
    // An attachment of 1,200,000 bytes takes the file past the limit of 1,048,576 while the
    // event's own text stays small.
    const QByteArray grown = withAttachment(read(file), 1'200'000);
    ASSERT_TRUE(TestFiles::write(file, grown));
    // The same bytes under another name are not the store's own item.
    const QString copy =
        path(onlyFolder() + QStringLiteral("/7D1C4E2A-93B0-4F5E-8A61-2C9D0B7E4F13.ics"));
    ASSERT_TRUE(TestFiles::write(copy, grown));
    LogCapture capture;

    EventStore reopened(root, access);
    for (int look = 0; look < 2; ++look) {
        const QList<StoreEvent> events = allEvents(reopened);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.first().identifier, event.identifier);
        EXPECT_EQ(events.first().notes, event.notes);
        EXPECT_EQ(events.first().startDate, event.startDate);
        // The event is still shown with its notes and start, but marked, and the save below is
        // refused.
        EXPECT_TRUE(events.first().parsedWithErrors);
    }
    StoreEvent moved = allEvents(reopened).first();
    moved.startDate = moved.startDate.addSecs(3600);
    moved.endDate = moved.endDate.addSecs(3600);
    EXPECT_THROW(reopened.save(moved, Span::thisEvent), EventStoreError);
    EXPECT_EQ(read(file), grown);
    EXPECT_EQ(read(copy), grown);
    const QStringList warnings = capture.warnings();
    // One warning is for the event's own file and one for the copy; the text about keeping it fits
    // just one of them.
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        warnings.filter(QStringLiteral("is too large (over 1 MiB); it is kept as it is")).size(),
        1);
}

// Another copy of the program, on the same calendar folder, in the middle of an update.
TEST_F(EventStoreFaultTest, AnUpdateOfAnotherCopyIsWaitedForAFewSecondsThenRefused)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    EventStore other(root, access);
    // Takes the lock through a second store and keeps it until endUpdate. The snapshot comes
    // afterwards, so anything this call writes is already in it.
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
    // The store has to keep trying for at least 2 seconds and not give up at the first attempt.
    EXPECT_GE(waited.elapsed(), 2000);
    EXPECT_EQ(files(), before);

    other.endUpdate();
    // The two saves inside this update must not wait for the lock their own store holds.
    store.beginUpdate();
    newEvent(calendar, QStringLiteral("Nettleholt"));
    newEvent(calendar, QStringLiteral("Elmstead"));
    store.endUpdate();
    // Two, not three: the refused event was dropped and did not come along with a later commit.
    EXPECT_EQ(allEvents(other).size(), 2);
}

// A lock file that cannot be opened (a folder in its place, or one left by another user) could
// hide another copy: the store writes nothing rather than guess.
TEST_F(EventStoreFaultTest, ALockThatCannotBeTakenRefusesEveryWrite)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    // The commit that made the calendar left its lock file behind, as every commit does.
    QFile::remove(path(QStringLiteral(".ondrel-lock")));
    // A folder of that name cannot be opened as a lock file. files() lists no folders, so it does
    // not disturb the comparison.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral(".ondrel-lock")));
    const QMap<QString, QByteArray> before = files();

    try {
        newEvent(calendar, QStringLiteral("Nettleholt"));
        FAIL() << "the commit went through";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(), busyText);
    }
    // beginUpdate has to throw as well, or its caller would go on as if it held the lock.
    EXPECT_THROW(store.beginUpdate(), EventStoreError);
    EXPECT_EQ(files(), before);
}

TEST_F(EventStoreFaultTest, AnUpdateWaitsItsTurnWhileAnotherCopyFinishes)
{
    const StoreCalendar calendar = newCalendar(QStringLiteral("Pickleball"));
    FileLock other(path(QStringLiteral(".ondrel-lock")));
    ASSERT_TRUE(other.acquire());
    std::thread finishing([&other] {
        // 300 ms lies well within the 2 seconds or more that a store keeps trying.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.release();
    });
    newEvent(calendar, QStringLiteral("Nettleholt"));
    // The thread refers to other, so it has to end before other goes out of scope.
    finishing.join();
    EXPECT_EQ(allEvents(store).size(), 1);
}

} // namespace
