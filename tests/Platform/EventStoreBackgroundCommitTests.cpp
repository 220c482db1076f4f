/*
 * Covers commits that run in the background: changes are staged by a save without a commit,
 * commitInBackground returns a task, and QCoro::waitFor runs the event loop until the task ends.
 * Between those two calls a test looks at the store, changes it again or destroys it. Opening a
 * second EventStore on the same root shows what reached the disk rather than what the first store
 * remembers.
 */
#include "EventStoreTestSupport.h"

#include "Platform/EventStore/EventStoreError.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns the refusal into a result that waitFor can hand back; an exception of another type still
// goes on to the waiting test.
QCoro::Task<bool> refused(EventStore *store)
{
    try {
        co_await store->commitInBackground();
    } catch (const EventStoreError &) {
        co_return true;
    }
    co_return false;
}

// Commits whose files are written on a worker thread while the caller's event loop runs.
class BackgroundCommitTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    // Held by pointer so that a test can destroy it during a commit, and declared before calendar,
    // whose initialiser already saves through it.
    std::unique_ptr<EventStore> store = std::make_unique<EventStore>(root, access);
    StoreCalendar calendar = newCalendar();

    StoreCalendar newCalendar()
    {
        StoreCalendar made = store->makeCalendar(std::nullopt);
        made.title = QStringLiteral("Pickleball");
        store->saveCalendar(made, true);
        return made;
    }

    StoreEvent staged(const QString &title, int day)
    {
        StoreEvent event = store->makeEvent();
        event.calendarId = calendar.identifier;
        event.title = title;
        event.startDate = utc(day, 18);
        event.endDate = utc(day, 19);
        // The false leaves the event pending until a commit is asked for.
        store->save(event, Span::thisEvent, false);
        return event;
    }

    static QStringList titles(EventStore &from)
    {
        QStringList found;
        for (const StoreEvent &event :
             from.events(from.predicateForEvents(utc(1, 0), utc(31, 0), std::nullopt)))
            found.append(event.title.value_or(QString()));
        return found;
    }
};

TEST_F(BackgroundCommitTest, TheStoreShowsACommitOnlyOnceEveryFileOfItIsWritten)
{
    for (int day = 1; day <= 20; ++day)
        staged(QStringLiteral("Play %1").arg(day, 2, 10, QLatin1Char('0')), day);

    QCoro::Task<> commit = store->commitInBackground();
    // No event loop has run since the commit began, so the store must still show its old state,
    // however far the worker has got.
    EXPECT_TRUE(titles(*store).isEmpty());
    QCoro::waitFor(commit);

    const QStringList written = titles(*store);
    EXPECT_EQ(written.size(), 20);
    EXPECT_EQ(written.first(), QStringLiteral("Play 01"));
    EventStore reading(root, access);
    EXPECT_EQ(titles(reading), written);
}

TEST_F(BackgroundCommitTest, AChangeMadeWhileACommitIsUnderWayGoesOverWhatThatCommitWrote)
{
    StoreEvent event = staged(QStringLiteral("first"), 3);
    store->commit();
    event.title = QStringLiteral("second");
    store->save(event, Span::thisEvent, false);

    QCoro::Task<> commit = store->commitInBackground();
    event.title = QStringLiteral("third");
    // Commits at once while the second title is still on its way; the file that commit writes must
    // not be taken for another program's change.
    EXPECT_NO_THROW(store->save(event, Span::thisEvent, true));
    EXPECT_NO_THROW(QCoro::waitFor(commit));

    EXPECT_EQ(titles(*store), QStringList{QStringLiteral("third")});
    EventStore reading(root, access);
    EXPECT_EQ(titles(reading), QStringList{QStringLiteral("third")});
}

TEST_F(BackgroundCommitTest, AFileChangedByAnotherProgramFailsTheCommitWithNothingWritten)
{
    StoreEvent event = staged(QStringLiteral("first"), 3);
    StoreEvent other = staged(QStringLiteral("other"), 4);
    store->commit();
    const QString file = path(itemFiles().filter(event.identifier).value(0));
    const QByteArray edited = read(file).replace("SUMMARY:first", "SUMMARY:edited elsewhere");
    ASSERT_TRUE(TestFiles::write(file, edited));
    const QString otherFile = path(itemFiles().filter(other.identifier).value(0));
    const QByteArray otherBefore = read(otherFile);
    event.title = QStringLiteral("mine");
    other.title = QStringLiteral("mine too");
    store->save(event, Span::thisEvent, false);
    store->save(other, Span::thisEvent, false);

    EXPECT_TRUE(QCoro::waitFor(refused(store.get())));

    // The conflict is in one file, yet the other must stay as it was too: a commit goes through as
    // a whole or not at all.
    EXPECT_EQ(read(file), edited);
    EXPECT_EQ(read(otherFile), otherBefore);
}

TEST_F(BackgroundCommitTest, AStoreThatGoesWhileItsCommitIsUnderWayLeavesTheCommitWhole)
{
    for (int day = 1; day <= 20; ++day)
        staged(QStringLiteral("Play %1").arg(day), day);

    QCoro::Task<> commit = store->commitInBackground();
    store.reset();
    // The caller resumes after the store went and touches nothing of it.
    QCoro::waitFor(commit);

    EventStore reading(root, access);
    EXPECT_EQ(titles(reading).size(), 20);
    // The second store was opened first, so a journal left by the commit would have been dealt
    // with by now; none may remain.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
}

} // namespace
