/*
 * Drives the calendar service over a real folder of 300 event files, to check operations too large
 * for one batch and those that fail or die part way. A fixture fills the folder, a test clears,
 * moves or syncs the events, and a second store opened on the same folder then tells what reached
 * the disk. A forwarding wrapper may sit between service and store to spoil a chosen batch, by
 * changing a file or by throwing from commit. The last fixture runs moves in child processes
 * killed at random moments. Session ids in the notes tie events to sessions.
 */
#include "ForwardingCalendarService.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStoreTestSupport.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "support/KilledChild.h"
#include "support/ManualClock.h"
#include "support/QtPrinting.h"

#include <QElapsedTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

// More than one batch of a move or a delete-all.
constexpr int eventCount = 300;
const QString work = QStringLiteral("work");
const QString local = EventStore::localSourceIdentifier;

// Program events in a calendar on this computer, and an account "work" holding a calendar of the
// member's own.
class CalendarBatchFolder : protected EventStoreFolder
{
protected:
    // The account's files are written before the store opens, so the store finds "work" already
    // there. The events are only staged in the loop, and the one commit at the end writes them
    // all.
    CalendarBatchFolder()
    {
        writeFile(path(QStringLiteral("work/displayname")), "Work");
        writeFile(path(QStringLiteral("work/personal/displayname")), "Personal");
        EventStore store(root, access);
        StoreCalendar calendar = store.makeCalendar(local);
        calendar.title = QStringLiteral("Pickleball");
        store.saveCalendar(calendar, true);
        for (int index = 0; index < eventCount; ++index) {
            StoreEvent event = store.makeEvent();
            event.calendarId = calendar.identifier;
            event.title = QStringLiteral("Open Play %1").arg(index);
            // Events lie six hours apart around now: index 0 starts 150 × 6 = 900 hours (37.5
            // days) back, index 150 starts now and index 299 starts 894 hours ahead. Half of them
            // are past, so the delete-all tests have to ask for past events too.
            event.startDate = clock.now().addSecs(qint64(index - eventCount / 2) * 6 * 3'600);
            event.endDate = event.startDate.addSecs(5'400);
            event.notes = CalendarSyncService::notePrefix + QString::number(index);
            store.save(event, Span::thisEvent, false);
        }
        store.commit();
    }

    // Session id → the accounts holding an event for it, read afresh from the folder.
    QHash<QString, QStringList> accountsBySession()
    {
        // A store opened here has nothing in memory from earlier work, so the answer comes from
        // the files.
        EventStore store(root, access);
        QHash<QString, QStringList> found;
        for (const StoreEvent &event : store.events(
                 store.predicateForEvents(clock.now().addSecs(-400 * 86'400),
                                          clock.now().addSecs(400 * 86'400), std::nullopt))) {
            const std::optional<StoreCalendar> calendar = store.calendar(*event.calendarId);
            // Appending makes a doubled event visible as a list of two accounts. Events without a
            // readable id share the empty key, so several of them lower the number of keys.
            found[CalendarSyncService::extractNoteId(event.notes).value_or(QString())]
                << store.accountId(*calendar).value_or(QString());
        }
        return found;
    }

    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    ManualClock clock;
};

// Another program edits an event's file just as its removal is staged, so the batch holding it
// cannot be committed whole.
class EditedWhileStaged final : public ForwardingCalendarService
{
public:
    EditedWhileStaged(CalendarEventService &inner, QString root, int which)
        : ForwardingCalendarService(inner)
        , m_root(std::move(root))
        , m_which(which)
    {}
    using ForwardingCalendarService::remove;

    // Removals that commit at once skip the counter through the short-circuit, so a retry one
    // event at a time neither counts nor edits. The counter only rises, so the file is edited a
    // single time, at staged removal number `m_which`, counted from 1.
    void remove(const StoreEvent &event, Span span, bool commit) override
    {
        if (!commit && ++m_staged == m_which) {
            m_edited = event.notes;
            QDirIterator it(m_root, {event.identifier + QStringLiteral(".ics")}, QDir::Files,
                            QDirIterator::Subdirectories);
            QFile file(it.next());
            if (file.open(QIODevice::ReadWrite)) {
                // The new text is 7 bytes longer for each match, so writing from the start covers
                // the old content in full and no truncation is needed.
                const QByteArray bytes = file.readAll().replace("SUMMARY:", "SUMMARY:Edited ");
                // Reading left the position at the end, where the write would append a second
                // copy.
                file.seek(0);
                file.write(bytes);
            }
        }
        ForwardingCalendarService::remove(event, span, commit);
    }

    // The notes of the edited event.
    const std::optional<QString> &edited() const { return m_edited; }

private:
    QString m_root;
    int m_which;
    int m_staged = 0;
    std::optional<QString> m_edited;
};

class CalendarBatchTest : public ::testing::Test, protected CalendarBatchFolder
{
protected:
    // The folder base is complete before this member is built, so the store opens on a folder that
    // already has its events.
    EventStore store{root, access};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
};

TEST_F(CalendarBatchTest, ADeleteAllRemovesEveryEventAndKeepsItsSnapshots)
{
    CalendarSyncService service(store, defaults, clock);

    EXPECT_EQ(service.clearAllPickleballEvents(true), eventCount);

    EXPECT_TRUE(itemFiles().isEmpty());
    EXPECT_EQ(service.recentlyDeletedPastEvents().size(), eventCount);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".ondrel-journal.json"))));
    EXPECT_EQ(service.restoreCalendarSnapshots(service.recentlyDeletedPastEvents()).size(),
              eventCount);
    EXPECT_EQ(accountsBySession().size(), eventCount);
}

TEST_F(CalendarBatchTest, AMoveCarriesEveryEventOverOnce)
{
    CalendarSyncService service(store, defaults, clock);

    EXPECT_EQ(service.moveEvents(work, false, QString()), eventCount);

    const QHash<QString, QStringList> accounts = accountsBySession();
    EXPECT_EQ(accounts.size(), eventCount);
    for (auto held = accounts.constBegin(); held != accounts.constEnd(); ++held)
        EXPECT_EQ(held.value(), QStringList{work}) << held.key().toStdString();
    EXPECT_EQ(itemFiles().size(), eventCount);
    // The emptied calendar went with them.
    EventStore reopened(root, access);
    for (const StoreCalendar &calendar : reopened.calendars(EntityType::event))
        EXPECT_EQ(reopened.accountId(calendar), work) << calendar.title.toStdString();
}

// The edited event is in the second batch, after the first was written.
constexpr int editedEvent = 260;

// The delete-all stops at the edited event with an error. The 259 events before it are gone
// nevertheless, including those ahead of it in its own batch, so a batch that cannot be committed
// whole still has to yield its events up to the one that fails.
TEST_F(CalendarBatchTest, ADeleteAllFailingInABatchKeepsWhatWentBefore)
{
    EditedWhileStaged editing(store, root, editedEvent);
    CalendarSyncService service(editing, defaults, clock);

    EXPECT_THROW(service.clearAllPickleballEvents(true), EventStoreError);

    // Everything before the edited event went, and only that has snapshots.
    EXPECT_EQ(service.recentlyDeletedPastEvents().size(), editedEvent - 1);
    // 300 - 260 + 1 = 41 events remain: the edited one and the 40 after it.
    EXPECT_EQ(accountsBySession().size(), eventCount - editedEvent + 1);
    EXPECT_TRUE(accountsBySession().contains(
        CalendarSyncService::extractNoteId(editing.edited()).value_or(QString())));

    // The 259 snapshots join the 41 events still there. A snapshot of an event that had not gone
    // would give that session two entries in the loop below.
    service.restoreCalendarSnapshots(service.recentlyDeletedPastEvents());
    const QHash<QString, QStringList> accounts = accountsBySession();
    EXPECT_EQ(accounts.size(), eventCount);
    for (auto held = accounts.constBegin(); held != accounts.constEnd(); ++held)
        EXPECT_EQ(held.value(), QStringList{local}) << held.key().toStdString();
}

// Unlike a delete-all, a move passes over the event it cannot take and goes on: 299 are moved, the
// 40 behind the edited one among them.
TEST_F(CalendarBatchTest, AMoveFailingInABatchLeavesOnlyTheEditedEventBehind)
{
    EditedWhileStaged editing(store, root, editedEvent);
    CalendarSyncService service(editing, defaults, clock);

    EXPECT_EQ(service.moveEvents(work, false, QString()), eventCount - 1);

    const QString edited = CalendarSyncService::extractNoteId(editing.edited()).value_or(QString());
    const QHash<QString, QStringList> accounts = accountsBySession();
    EXPECT_EQ(accounts.size(), eventCount);
    for (auto held = accounts.constBegin(); held != accounts.constEnd(); ++held)
        EXPECT_EQ(held.value(), QStringList{held.key() == edited ? local : work})
            << held.key().toStdString();
}

// Counts what reaches the disk: commits, and saves and removals that commit at once. Its first
// `refused` commits fail, as when another program edits a staged event's file.
class CountingCommits final : public ForwardingCalendarService
{
public:
    CountingCommits(CalendarEventService &inner, int refused)
        : ForwardingCalendarService(inner)
        , m_refused(refused)
    {}
    using ForwardingCalendarService::remove;
    using ForwardingCalendarService::save;

    void save(StoreEvent &event, Span span, bool commit) override
    {
        m_writes += commit ? 1 : 0;
        ForwardingCalendarService::save(event, span, commit);
    }
    void remove(const StoreEvent &event, Span span, bool commit) override
    {
        m_writes += commit ? 1 : 0;
        ForwardingCalendarService::remove(event, span, commit);
    }
    // An attempt counts even when it is refused. With `refused` at 1 the first call finds 1 and
    // throws, the second finds 0 and is passed on. The throw comes before the inner commit, so the
    // inner store still holds what was staged.
    void commit() override
    {
        ++m_writes;
        if (m_refused-- > 0)
            throw EventStoreError(QStringLiteral("Refused."));
        ForwardingCalendarService::commit();
    }

    int writes() const { return m_writes; }

private:
    int m_refused;
    int m_writes = 0;
};

// Booked sessions in a fresh folder, none of which has an event yet.
class CalendarFirstSyncTest : public ::testing::Test, protected EventStoreFolder
{
protected:
    QList<Session> booked() const
    {
        QList<Session> sessions;
        for (int index = 0; index < eventCount; ++index) {
            Session session;
            session.id = QStringLiteral("S%1").arg(index);
            session.clubId = QStringLiteral("1496");
            session.name = QStringLiteral("Open Play 3.0-3.5");
            session.location = QStringLiteral("Court 1, Nettleholt");
            session.startTimestamp =
                clock.now().addSecs(qint64(index + 1) * 3'600).toMSecsSinceEpoch();
            session.endTimestamp = session.startTimestamp + 5'400'000;
            session.booked = true;
            sessions << session;
        }
        return sessions;
    }

    static CalendarSyncService::SyncOptions options()
    {
        CalendarSyncService::SyncOptions made;
        made.gymTimezone = QStringLiteral("America/Denver");
        made.homeLocation = QStringLiteral("Nettleholt");
        made.reservationsFetched = true;
        return made;
    }

    // The program's events in the folder, by the session each is for.
    QHash<QString, QString> identifiersBySession()
    {
        // A later event with the same session id replaces the earlier one in the hash, so doubles
        // do not show here; the test counts the files for that.
        EventStore reopened(root, access);
        QHash<QString, QString> found;
        for (const StoreEvent &event : reopened.events(reopened.predicateForEvents(
                 clock.now(), clock.now().addSecs(400 * 86'400), std::nullopt)))
            found.insert(CalendarSyncService::extractNoteId(event.notes).value_or(QString()),
                         event.identifier);
        return found;
    }

    ManualClock clock;
    EventStore store{root, access};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
};

struct FirstSyncCase
{
    const char *name;
    int refusedCommits;
    int mostWrites;
};

class CalendarFirstSyncBatches : public CalendarFirstSyncTest,
                                 public ::testing::WithParamInterface<FirstSyncCase>
{};

// Events are written in batches; a refused batch is written again event by event, with the same
// counts, lines and undo list as when it went through whole.
TEST_P(CalendarFirstSyncBatches, CreatesEveryEventOnceWithItsLineInSessionOrder)
{
    CountingCommits counting(store, GetParam().refusedCommits);
    CalendarSyncService service(counting, defaults, clock);

    const CalendarSyncService::SyncResult result = service.sync(booked(), options());

    EXPECT_LE(counting.writes(), GetParam().mostWrites);
    EXPECT_EQ(result.created, eventCount);
    ASSERT_EQ(result.details.size(), eventCount);
    EXPECT_EQ(result.detailClubs.size(), eventCount);
    for (int index = 0; index < eventCount; ++index)
        EXPECT_TRUE(result.details.at(index).startsWith(QStringLiteral("+ ")));
    const QHash<QString, QString> written = identifiersBySession();
    EXPECT_EQ(written.size(), eventCount);
    EXPECT_EQ(itemFiles().size(), eventCount);
    QStringList expected;
    for (const Session &session : booked())
        expected << written.value(session.id);
    EXPECT_EQ(service.recentlyCreatedEventIds(), expected);
}

// The limit of 4 fails a sync that commits per event. The limit of 254 fails one that, after a
// refused first batch, writes the remaining 50 events singly too, since that alone makes 300
// writes.
INSTANTIATE_TEST_SUITE_P(
    Commits, CalendarFirstSyncBatches,
    ::testing::Values(FirstSyncCase{"Whole", 0, 4},
                      // The first batch goes event by event: one write each, then the rest whole.
                      FirstSyncCase{"FirstBatchRefused", 1, 250 + 4}),
    [](const auto &param) { return std::string(param.param.name); });

// Moves between the two accounts, run in a helper process that the test kills.
class CalendarMoveCrashTest : public ::testing::Test, protected CalendarBatchFolder
{
protected:
    void moveTo(const QString &account)
    {
        EventStore store(root, access);
        UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
        CalendarSyncService service(store, defaults, clock);
        service.moveEvents(account, false, QString());
    }

    // Runs one move in a child process, killed after `delay` unless it finished; the time it ran.
    std::chrono::microseconds moveInChild(const QString &account, std::chrono::microseconds delay)
    {
        return KilledChild::run(delay, [&] { moveTo(account); });
    }

    // Every file parses and every session has exactly one event, once the store is next used.
    void expectEveryEventOnce(int round)
    {
        // Comes before the checks on files, because a killed move may leave the folder unfinished
        // until a store is opened on it again.
        const QHash<QString, QStringList> accounts = accountsBySession();
        for (const QString &file : itemFiles())
            ASSERT_TRUE(parses(read(path(file))))
                << "round " << round << ": " << file.toStdString();
        EXPECT_EQ(accounts.size(), eventCount) << "round " << round;
        for (auto held = accounts.constBegin(); held != accounts.constEnd(); ++held)
            EXPECT_EQ(held.value().size(), 1)
                << "round " << round << ": " << held.key().toStdString();
        EXPECT_EQ(itemFiles().size(), eventCount) << "round " << round;
    }
};

TEST_F(CalendarMoveCrashTest, AKillAtAnyMomentOfAMoveLosesAndDoublesNothing)
{
    const std::chrono::microseconds whole = moveInChild(work, std::chrono::seconds(60));
    expectEveryEventOnce(0);

    std::mt19937 random(13);
    // The range runs a fifth past the full time: a move of 500,000 µs gives delays of 0 to 600,000
    // µs, so kills can fall anywhere in the move or after its end.
    std::uniform_int_distribution<qint64> moment(0, whole.count() * 6 / 5);
    QElapsedTimer budget;
    budget.start();
    int round = 1;
    // At least ten rounds run unless one fails, and at most 30, the later ones only while less
    // than 4 seconds have passed.
    for (; round <= 30 && (round <= 10 || budget.elapsed() < 4000); ++round) {
        // Round 0 ended in "work", so odd rounds go back to the local account and even ones forth
        // again. A killed round may leave events in both, and the next starts from that mixture.
        moveInChild(round % 2 == 0 ? work : local, std::chrono::microseconds(moment(random)));
        expectEveryEventOnce(round);
        // An ASSERT in the helper returns only from the helper, so the loop has to look for
        // failures itself.
        if (HasFailure())
            break;
    }
    // The counter stands one past the last good round both when the loop runs out, 31 for 30
    // rounds, and when it breaks on a failing one.
    RecordProperty("rounds", round - 1);
}

} // namespace
