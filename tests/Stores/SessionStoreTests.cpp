/*
 * Drives SessionStore against a cache file in a temporary home. merge takes the schedule's
 * sessions, the reservations, whether reservations were fetched, and a home location for blank
 * ones; its result is returned, held in memory and written to the file. Booked sessions that
 * vanish before their end go into the canceled record in the defaults. Each merge builds on what
 * the one before left behind, so the order of calls and clock moves within a test matters.
 */
#include "Stores/CacheFile.h"
#include "Stores/SessionHistoryStore.h"
#include "Stores/SessionStore.h"

#include "Stores/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Milliseconds, the unit of the session timestamps and of the steps given to clock.advance.
constexpr qint64 hour = 3'600'000;

class SessionStoreTest : public ::testing::Test
{
protected:
    // A session starting `startsIn` ms from now and lasting an hour.
    Session session(const QString &id, qint64 startsIn, bool booked = false) const
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("2358");
        made.name = QStringLiteral("Open Play ") + id;
        made.sessionType = QStringLiteral("unknown");
        made.location = QStringLiteral("Court 1, Larrowvale Landing");
        made.day = QStringLiteral("2025-01-01");
        made.startTimestamp = clock.now().toMSecsSinceEpoch() + startsIn;
        made.endTimestamp = made.startTimestamp + hour;
        made.bookingOpensAt = QStringLiteral("2024-12-24T00:00:00Z");
        // The text follows booked here, so a merged session that is booked but still reads
        // "Register" shows that its text came from the schedule.
        made.cta = booked ? QStringLiteral("Booked") : QStringLiteral("Register");
        made.booked = booked;
        return made;
    }

    static QStringList ids(const QList<Session> &sessions)
    {
        QStringList result;
        for (const Session &session : sessions)
            result.append(session.id);
        return result;
    }

    QString cachePath() const
    {
        return home.filePath(QStringLiteral("cache/Ondrel/sessions.json"));
    }

    // Replacing the store with a new one stands for a restart: the file stays, and sessions held
    // in memory by the old store are gone.
    std::unique_ptr<SessionStore> newStore()
    {
        return std::make_unique<SessionStore>(cachePath(), defaults, clock);
    }

    // The ids are the keys of a QHash, whose order is not fixed, so compare the result only with
    // lists of at most one id.
    QStringList canceledIds() const
    {
        return SessionHistoryStore::times(defaults, SessionHistoryStore::canceledKey).keys();
    }

    QList<Session> fileContents() const
    {
        // A save may still be under way when merge or markBooked has returned, so the read waits
        // for it. A file that can't be opened or parsed gives an empty list, which looks the same
        // as a file without sessions; only a comparison with a filled list proves a write.
        CacheFile::waitUntilWritten(cachePath());
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return Session::fromJsonArray(QJsonDocument::fromJson(file.readAll()).array())
            .value_or(QList<Session>());
    }

    LogCapture logs;
    TemporaryHome home;
    ManualClock clock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Members are initialised in the order of their declaration, and newStore uses home, clock and
    // defaults, so the store has to stay below them. It is also destroyed before them.
    std::unique_ptr<SessionStore> store = newStore();
};

TEST_F(SessionStoreTest, FirstMergeKeepsUpcomingFreshThenUnlistedReservations)
{
    // "ended" began two hours ago and lasted one, so it is dropped. "b" is in both lists and
    // appears once, at its place in the schedule but booked. "r" is only reserved and follows
    // after the scheduled sessions.
    const QList<Session> fresh = {session(QStringLiteral("a"), hour),
                                  session(QStringLiteral("ended"), -2 * hour),
                                  session(QStringLiteral("b"), 2 * hour)};
    const QList<Session> reservations = {session(QStringLiteral("b"), 2 * hour, true),
                                         session(QStringLiteral("r"), 3 * hour, true)};

    const QList<Session> merged = store->merge(fresh, reservations, true, QString());

    EXPECT_EQ(ids(merged),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("r")}));
    EXPECT_TRUE(merged[1].booked);
    EXPECT_EQ(fileContents(), merged);
    EXPECT_EQ(store->all(), merged);
    EXPECT_TRUE(store->lastSavedDate());
}

TEST_F(SessionStoreTest, ReservationDataReplacesTheMembersPlace)
{
    Session fresh = session(QStringLiteral("a"), hour);
    fresh.registrationRemainingSpots = 4;
    fresh.registrationTotalWaitlisted = 1;
    fresh.registrationTotalSpots = 16;
    fresh.spotsRemaining = 4;
    Session reservation = session(QStringLiteral("a"), hour, true);
    reservation.waitlistPosition = 3;
    reservation.reservationTotalWaitlisted = 5;
    reservation.reservationRemainingSpots = 0;

    Session merged = store->merge({fresh}, {reservation}, true, QString()).value(0);
    EXPECT_TRUE(merged.booked);
    EXPECT_EQ(merged.waitlistPosition, 3);
    EXPECT_EQ(merged.reservationTotalWaitlisted, 5);
    EXPECT_EQ(merged.reservationRemainingSpots, 0);
    // The schedule gave 4 remaining and 1 waitlisted. Both are cleared once a reservation is laid
    // over the session, so that they don't stand beside the reservation's own 0 and 5. The total
    // of 16 stays, because the reservation brings none.
    EXPECT_FALSE(merged.registrationRemainingSpots);
    EXPECT_FALSE(merged.registrationTotalWaitlisted);
    EXPECT_EQ(merged.registrationTotalSpots, 16);
    EXPECT_EQ(merged.spotsRemaining, 4);
    // The reservation says "Booked", but the text of a listed session is the schedule's.
    EXPECT_EQ(merged.cta, QStringLiteral("Register"));

    // A total that the reservation does carry wins: 12 replaces the schedule's 16.
    reservation.registrationTotalSpots = 12;
    merged = store->merge({fresh}, {reservation}, true, QString()).value(0);
    EXPECT_EQ(merged.registrationTotalSpots, 12);
}

TEST_F(SessionStoreTest, BookedSessionMissingFromTheScheduleStaysWhileReservationsHoldIt)
{
    Session booked = session(QStringLiteral("booked"), hour, true);
    booked.waitlistPosition = 1;
    // Puts a booked session with waitlist position 1 into the cache, the starting point for both
    // cases below.
    store->merge({booked}, {booked}, true, QString());

    // Not fetched: remembered unchanged.
    EXPECT_EQ(ids(store->merge({}, {}, false, QString())), QStringList{QStringLiteral("booked")});
    // Fetched and still reserved: remembered with the reservation's data.
    Session reservation = booked;
    reservation.waitlistPosition = 2;
    reservation.registrationRemainingSpots = 3;
    const QList<Session> merged = store->merge({}, {reservation}, true, QString());
    ASSERT_EQ(ids(merged), QStringList{QStringLiteral("booked")});
    EXPECT_EQ(merged[0].waitlistPosition, 2);
    // The reservation carried 3 here, yet the count is cleared on a remembered session just as it
    // is on a listed one.
    EXPECT_FALSE(merged[0].registrationRemainingSpots);
    EXPECT_TRUE(canceledIds().isEmpty());
}

TEST_F(SessionStoreTest, ARememberedBookedSessionTakesTheScheduleItsReservationCarries)
{
    Session booked = session(QStringLiteral("booked"), 5 * hour, true);
    booked.sessionType = QStringLiteral("openPlay");
    booked.details = QStringLiteral("Bring water");
    store->merge({}, {booked}, true, QString());

    Session moved = booked;
    // The start moves by one hour and the end by two, so the length changes too. Shifting the
    // session while keeping its old length would not pass.
    moved.startTimestamp += hour;
    moved.endTimestamp += 2 * hour;
    moved.day = QStringLiteral("2025-01-02");
    moved.bookingOpensAt = QStringLiteral("2024-12-25T00:00:00Z");
    moved.name = QStringLiteral("Open Play 3.5-4.0");
    moved.sessionType = QStringLiteral("unknown");
    moved.location = QStringLiteral("Court 4, Larrowvale Landing");
    moved.clubId = QStringLiteral("2359");
    moved.details.reset();
    const QList<Session> merged = store->merge({}, {moved}, true, QString());

    ASSERT_EQ(ids(merged), QStringList{QStringLiteral("booked")});
    Session expected = moved;
    // An "unknown" type and absent details don't overwrite what was remembered, so "openPlay" and
    // "Bring water" stay while the other changed fields follow the reservation.
    expected.sessionType = booked.sessionType;
    expected.details = booked.details;
    EXPECT_EQ(merged[0], expected);
}

TEST_F(SessionStoreTest, WhatAReservationLeavesOutComesFromTheRememberedCopy)
{
    const Session booked = session(QStringLiteral("booked"), 5 * hour, true);
    store->merge({}, {booked}, true, QString());

    Session bare = booked;
    // The placeholder name, the empty location and the empty club id each count as left out. They
    // are judged field by field, so the new times are still taken from the same reservation.
    bare.name = Session::unnamedReservationName;
    bare.location.clear();
    bare.clubId.clear();
    bare.startTimestamp += hour;
    bare.endTimestamp += hour;
    const QList<Session> merged = store->merge({}, {bare}, true, QString());

    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].name, booked.name);
    EXPECT_EQ(merged[0].location, booked.location);
    EXPECT_EQ(merged[0].clubId, booked.clubId);
    EXPECT_EQ(merged[0].startTimestamp, bare.startTimestamp);
}

TEST_F(SessionStoreTest, AListedBookedSessionKeepsTheSchedulesFields)
{
    const Session fresh = session(QStringLiteral("a"), hour);
    // The reservation starts an hour later than the listed session. While the schedule lists a
    // session, the schedule's start, name and location win; only a session remembered from the
    // cache takes them from its reservation.
    Session reservation = session(QStringLiteral("a"), 2 * hour, true);
    reservation.name = QStringLiteral("Renamed");
    reservation.location = QStringLiteral("Court 9, Larrowvale Landing");

    const Session merged = store->merge({fresh}, {reservation}, true, QString()).value(0);

    EXPECT_EQ(merged.name, fresh.name);
    EXPECT_EQ(merged.location, fresh.location);
    EXPECT_EQ(merged.startTimestamp, fresh.startTimestamp);
}

TEST_F(SessionStoreTest, VanishedBookedSessionIsRecordedAsCanceled)
{
    // With reservations not fetched, the booked flag of the given session is kept as it is. This
    // puts a booked session into the cache without any reservation for it.
    store->merge({session(QStringLiteral("gone"), hour, true)}, {}, false, QString());
    // Moves the time on, so that the stamp checked below can be told apart from the time of the
    // first merge.
    clock.advance(1000);

    EXPECT_TRUE(store->merge({}, {}, true, QString()).isEmpty());
    EXPECT_EQ(canceledIds(), QStringList{QStringLiteral("gone")});
    // The stamp is the moment the absence was noticed, in seconds, not the start of the session.
    const double noticed = SessionHistoryStore::times(defaults, SessionHistoryStore::canceledKey)
                               .value(QStringLiteral("gone"));
    EXPECT_DOUBLE_EQ(noticed, static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

TEST_F(SessionStoreTest, BookedSessionThatSimplyEndedIsNotRecordedAsCanceled)
{
    store->merge({session(QStringLiteral("played"), hour, true)}, {}, false, QString());
    // The session ran from one to two hours after the first merge, so after three it is over. Its
    // absence is then expected and leaves no canceled entry.
    clock.advance(3 * hour);

    EXPECT_TRUE(store->merge({}, {}, true, QString()).isEmpty());
    EXPECT_TRUE(canceledIds().isEmpty());
}

TEST_F(SessionStoreTest, FreshSessionBookedOnlyInTheCacheComesBackUnbookedWhenFetched)
{
    store->merge({session(QStringLiteral("a"), hour, true)}, {}, false, QString());

    // An empty list that was fetched means there is no booking any more, so the cached flag is not
    // carried over. The session is still listed, so it did not vanish and is not recorded as
    // canceled.
    const QList<Session> merged =
        store->merge({session(QStringLiteral("a"), hour)}, {}, true, QString());
    ASSERT_EQ(ids(merged), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(merged[0].booked);
    EXPECT_TRUE(canceledIds().isEmpty());
}

TEST_F(SessionStoreTest, UnfetchedReservationsCarryCachedBookingOntoFreshSessions)
{
    Session booked = session(QStringLiteral("a"), hour, true);
    booked.waitlistPosition = 4;
    booked.reservationTotalWaitlisted = 9;
    booked.reservationRemainingSpots = 0;
    store->merge({booked}, {}, false, QString());

    Session fresh = session(QStringLiteral("a"), hour);
    fresh.spotsRemaining = 2;
    // The same empty list with false says nothing about bookings. The flag, the waitlist position
    // and the reservation counts therefore come from the cached copy, while spotsRemaining is the
    // newer value from the schedule.
    const QList<Session> merged = store->merge({fresh}, {}, false, QString());
    ASSERT_EQ(merged.size(), 1);
    EXPECT_TRUE(merged[0].booked);
    EXPECT_EQ(merged[0].waitlistPosition, 4);
    EXPECT_EQ(merged[0].reservationTotalWaitlisted, 9);
    EXPECT_EQ(merged[0].reservationRemainingSpots, 0);
    EXPECT_EQ(merged[0].spotsRemaining, 2);
    EXPECT_TRUE(canceledIds().isEmpty());
}

TEST_F(SessionStoreTest, SessionInProgressStaysUntilItEnds)
{
    // It starts after one second and ends an hour later. At 30 minutes it is running and is kept
    // although neither list names it; at 90 minutes it is over and goes.
    store->merge({session(QStringLiteral("soon"), 1000)}, {}, true, QString());
    clock.advance(hour / 2);

    EXPECT_EQ(ids(store->merge({}, {}, true, QString())), QStringList{QStringLiteral("soon")});
    clock.advance(hour);
    EXPECT_TRUE(store->merge({}, {}, true, QString()).isEmpty());
}

TEST_F(SessionStoreTest, NotYetStartedUnbookedSessionIsDroppedWhenNotListed)
{
    // Unlike a session in progress, one that is neither started nor booked has no reason to be
    // remembered, so the schedule alone decides whether it stays.
    store->merge({session(QStringLiteral("later"), hour)}, {}, true, QString());
    EXPECT_TRUE(store->merge({}, {}, true, QString()).isEmpty());
}

TEST_F(SessionStoreTest, HomeLocationFillsOnlyEmptyLocations)
{
    Session blank = session(QStringLiteral("blank"), hour);
    blank.location.clear();
    const Session placed = session(QStringLiteral("placed"), hour);

    // Without a home location the blank stays blank. The second merge gives one and fills it,
    // leaving the session that already has a location untouched.
    EXPECT_TRUE(store->merge({blank, placed}, {}, true, QString())[0].location.isEmpty());
    const QList<Session> merged =
        store->merge({blank, placed}, {}, true, QStringLiteral("Larrowvale Landing"));
    EXPECT_EQ(merged[0].location, QStringLiteral("Larrowvale Landing"));
    EXPECT_EQ(merged[1].location, placed.location);
}

TEST_F(SessionStoreTest, MarkBookedMarksEveryCopyAndRewritesTheFile)
{
    const Session twice = session(QStringLiteral("twice"), hour);
    // The same id is given twice on purpose: merge keeps both copies, and marking must reach each
    // of them, not just the first.
    store->merge({twice, session(QStringLiteral("other"), hour), twice}, {}, true, QString());

    store->markBooked(QStringLiteral("twice"));
    const QList<Session> held = store->all();
    EXPECT_TRUE(held[0].booked);
    EXPECT_FALSE(held[1].booked);
    EXPECT_TRUE(held[2].booked);
    EXPECT_EQ(fileContents(), held);

    // Removing the file makes the next check meaningful: an id that matches no session changes
    // nothing, yet the whole held list is written out again.
    QFile::remove(cachePath());
    store->markBooked(QStringLiteral("unknown"));
    EXPECT_EQ(fileContents(), held);
}

TEST_F(SessionStoreTest, MarkBookedInANewProcessKeepsTheStoredSessions)
{
    store->merge({session(QStringLiteral("a"), hour), session(QStringLiteral("b"), hour)}, {}, true,
                 QString());

    store = newStore();
    // The new store has not read anything yet when this is called. It has to load the file before
    // saving, or "a" would be lost from it.
    store->markBooked(QStringLiteral("b"));

    const QList<Session> stored = fileContents();
    ASSERT_EQ(ids(stored), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(stored[0].booked);
    EXPECT_TRUE(stored[1].booked);
}

TEST_F(SessionStoreTest, FileIsReadOnceAndSurvivesARestart)
{
    store->merge({session(QStringLiteral("a"), hour, true)}, {}, false, QString());

    store = newStore();
    // This first merge after the restart loads the file. The next one finds "a" although the file
    // has been deleted, so it works from the list held in memory.
    EXPECT_EQ(ids(store->merge({}, {}, false, QString())), QStringList{QStringLiteral("a")});

    QFile::remove(cachePath());
    EXPECT_EQ(ids(store->merge({}, {}, false, QString())), QStringList{QStringLiteral("a")});
}

TEST_F(SessionStoreTest, CanceledRecordOfAnotherFormIsReplaced)
{
    // One value that is not a number makes the record unusable, so "old" is dropped with it when
    // "gone" is written.
    defaults.setValue(SessionHistoryStore::canceledKey,
                      QJsonObject{{QStringLiteral("old"), QStringLiteral("not a number")}});
    store->merge({session(QStringLiteral("gone"), hour, true)}, {}, false, QString());
    store->merge({}, {}, true, QString());
    EXPECT_EQ(canceledIds(), QStringList{QStringLiteral("gone")});
}

TEST_F(SessionStoreTest, LastSavedDateIsAbsentWithoutAFile)
{
    EXPECT_FALSE(store->lastSavedDate());
}

struct BadFile
{
    // Becomes the last part of the test's name, so it must be unique among the cases and may hold
    // only letters, digits and underscores.
    const char *name;
    QByteArray contents;
};

class SessionStoreBadFile : public SessionStoreTest, public ::testing::WithParamInterface<BadFile>
{};

TEST_P(SessionStoreBadFile, StartsEmptyWarnsAndWritesAGoodFileOnTheNextSave)
{
    // The fixture has built the store before this file is written. The test thus relies on the
    // store reading its file at first use and not on construction.
    ASSERT_TRUE(TestFiles::write(cachePath(), GetParam().contents));

    EXPECT_TRUE(store->all().isEmpty());
    const QStringList warnings = logs.warnings();
    // Exactly one warning is expected, and it has to name the file.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("sessions.json")));

    // Contents that could not be read don't block later saves: the next merge replaces them.
    const QList<Session> merged =
        store->merge({session(QStringLiteral("a"), hour)}, {}, true, QString());
    EXPECT_EQ(fileContents(), merged);
}

// Among the cases are JSON cut off in the middle, text that is not JSON, and an object where an
// array is expected. The last one is a well-formed record without booked, which is refused and not
// read as unbooked.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionStoreBadFile,
    ::testing::Values(
        BadFile{"empty", QByteArray()}, BadFile{"truncated", QByteArray(R"([{"id":"a)")},
        BadFile{"notJson", QByteArray("<html>")},
        BadFile{"wrongShape", QByteArray(R"({"id":"a"})")},
        BadFile{"recordWithoutBooked",
                QByteArray(R"([{"id":"a","clubId":"1","name":"n","sessionType":"unknown",)"
                           R"("location":"","day":"2025-01-01","startTimestamp":1,)"
                           R"("endTimestamp":2,"bookingOpensAt":"","cta":"Register"}])")}),
    [](const ::testing::TestParamInfo<BadFile> &param) { return std::string(param.param.name); });

// Having no cache file is an ordinary state and is not logged, in contrast to the unreadable
// contents above.
TEST_F(SessionStoreTest, MissingFileIsAnEmptyCacheWithoutWarning)
{
    EXPECT_TRUE(store->all().isEmpty());
    EXPECT_TRUE(logs.warnings().isEmpty());
}

} // namespace
