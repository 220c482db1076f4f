/*
 * Checks which missed sessions BookMissedSelector offers for booking and which sessions about to
 * open would clash with them. The sessions are built by missable from clock times on one fixed day
 * and an opening time relative to the fixed moment t, so no test depends on the real clock. The
 * break rule takes part in both selections: candidates applies it against booked sessions,
 * upcomingConflicts against the candidates.
 */
#include "QtPrinting.h"

#include "SessionClassifier/BookMissedSelector.h"

#include <gtest/gtest.h>

namespace {

// The moment the tests treat as now. It is 24,000 seconds before day, which makes it 17:20 UTC on
// the evening before, so all sessions still lie ahead.
const QDateTime t = QDateTime::fromSecsSinceEpoch(1'785'000'000, Qt::UTC);
// Midnight before the evening of the sessions.
const QDateTime day = QDateTime::fromSecsSinceEpoch(1'785'024'000, Qt::UTC);

QDateTime clock(int hour, int minute)
{
    return day.addSecs(hour * 3600 + minute * 60);
}

MissableSession missable(const char *id, int fromHour, int fromMinute, int toHour, int toMinute,
                         std::optional<qint64> opensIn = -3600)
{
    // By default a session opened an hour before t, can be booked and is not booked yet. Passing
    // std::nullopt leaves it without an opening time.
    return {QString::fromUtf8(id),
            opensIn ? std::optional<QDateTime>(t.addSecs(*opensIn)) : std::nullopt,
            clock(fromHour, fromMinute),
            clock(toHour, toMinute),
            true,
            false};
}

// Keeps the order of the list, so comparisons also check the order of the selection.
QStringList ids(const QList<MissableSession> &sessions)
{
    QStringList result;
    for (const MissableSession &session : sessions)
        result << session.id;
    return result;
}

struct BreakCase
{
    MissableSession candidate;
    bool allowBackToBack;
    int minBreakMinutes;
    bool kept;
};

TEST(BookMissedSelector, BreakGapAroundBookedSessions)
{
    const MissableSession booked = missable("B", 18, 0, 19, 0);
    // With a 30-minute break, a start at 19:30 after the booked end at 19:00 is kept and 19:29 is
    // not; before it, an end at 17:30 passes and 17:45 does not. Back-to-back permission lets a
    // touching session through despite the break, but 18:30 to 18:45 overlaps and is dropped even
    // so.
    const BreakCase cases[] = {
        {missable("S", 19, 0, 20, 0), true, 30, true},
        {missable("S", 19, 0, 20, 0), false, 30, false},
        {missable("S", 19, 30, 20, 30), false, 30, true},
        {missable("S", 19, 29, 20, 30), false, 30, false},
        {missable("S", 17, 0, 17, 45), false, 30, false},
        {missable("S", 17, 0, 17, 30), false, 30, true},
        {missable("S", 19, 0, 20, 0), false, 0, true},
        {missable("S", 18, 30, 18, 45), true, 0, false},
        {missable("S", 17, 0, 18, 0), true, 0, true},
    };
    for (const BreakCase &c : cases) {
        const auto result = BookMissedSelector::candidates({c.candidate}, {booked}, {}, t,
                                                           c.allowBackToBack, c.minBreakMinutes);
        EXPECT_EQ(result.size() == 1, c.kept)
            << c.candidate.startDate.toString(Qt::ISODate).toStdString() << " break "
            << c.minBreakMinutes << " backToBack " << c.allowBackToBack;
    }
}

TEST(BookMissedSelector, CandidatesAreOpenBookableAndNotDealtWith)
{
    MissableSession booked = missable("booked", 10, 0, 11, 0);
    booked.isBooked = true;
    MissableSession cannot = missable("cannot", 10, 0, 11, 0);
    cannot.canBook = false;
    const QList<MissableSession> sessions{
        missable("late", 12, 0, 13, 0),
        missable("noOpening", 9, 0, 10, 0, std::nullopt),
        missable("opensNow", 8, 0, 9, 0, 0),
        missable("notYet", 8, 0, 9, 0, 1),
        missable("done", 8, 0, 9, 0),
        booked,
        cannot,
    };
    // Opening exactly at t counts as open, one second later does not, and a missing opening time
    // is no obstacle. The result follows the input order, not the start times. The candidates
    // starting at 8:00 and 9:00 touch, yet both stay: the break is not applied between candidates.
    EXPECT_EQ(
        ids(BookMissedSelector::candidates(sessions, {}, {QStringLiteral("done")}, t, false, 30)),
        (QStringList{QStringLiteral("late"), QStringLiteral("noOpening"),
                     QStringLiteral("opensNow")}));
}

TEST(BookMissedSelector, UpcomingConflicts)
{
    const QList<MissableSession> candidates{missable("C", 18, 0, 19, 0)};
    // 190 hours in seconds, matching the 190 passed below. An opening exactly at the edge is
    // included and one second more is not; sessions already open or without an opening time are
    // not upcoming.
    const qint64 window = 190 * 3600;
    MissableSession done = missable("done", 18, 0, 19, 0, 60);
    MissableSession booked = missable("booked", 18, 0, 19, 0, 60);
    booked.isBooked = true;
    MissableSession cannot = missable("cannot", 18, 0, 19, 0, 60);
    cannot.canBook = false;
    const QList<MissableSession> sessions{
        missable("edge", 18, 30, 19, 30, window),
        missable("beyond", 18, 30, 19, 30, window + 1),
        missable("open", 18, 30, 19, 30, 0),
        missable("noOpening", 18, 30, 19, 30, std::nullopt),
        missable("touching", 19, 0, 20, 0, 60),
        missable("apart", 21, 0, 22, 0, 60),
        missable("overlap", 17, 30, 18, 30, 60),
        done,
        booked,
        cannot,
    };
    const QSet<QString> completed{QStringLiteral("done")};
    EXPECT_EQ(ids(BookMissedSelector::upcomingConflicts(sessions, candidates, t, 190, completed,
                                                        true, 30)),
              (QStringList{QStringLiteral("edge"), QStringLiteral("overlap")}));
    // Without back-to-back permission the session starting at 19:00, just as the candidate ends,
    // lacks the 30-minute break and becomes a conflict. The one at 21:00 leaves two hours and does
    // not.
    EXPECT_EQ(ids(BookMissedSelector::upcomingConflicts(sessions, candidates, t, 190, completed,
                                                        false, 30)),
              (QStringList{QStringLiteral("edge"), QStringLiteral("touching"),
                           QStringLiteral("overlap")}));
    // With a break of 0, touching is no conflict even without the permission.
    EXPECT_EQ(ids(BookMissedSelector::upcomingConflicts(sessions, candidates, t, 190, completed,
                                                        false, 0)),
              (QStringList{QStringLiteral("edge"), QStringLiteral("overlap")}));
    EXPECT_TRUE(BookMissedSelector::upcomingConflicts(sessions, {}, t, 190, completed, false, 30)
                    .isEmpty());
}

} // namespace
