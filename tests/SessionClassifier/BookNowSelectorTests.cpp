/*
 * Exercises the rule that picks one session to book right now, wait for, or give up on, from a
 * list and a fixed current time. Rows in one table go through the selector, and each decision is
 * compared whole, with its session id, time or seconds. The rows show pending sessions being
 * looked at first, then open ones, then the seconds left. A second test covers the decision's own
 * equality, which the table relies on.
 */
#include "QtPrinting.h"

#include "SessionClassifier/BookNowSelector.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Stands in for the current time in the tests, so openings given as offsets from it never depend
// on the real clock. It lies 88,800 seconds before the evening start below.
const QDateTime t = QDateTime::fromSecsSinceEpoch(1'785'000'000, Qt::UTC);
// 18:00 on one evening, in milliseconds since 1970.
const qint64 evening = 1'785'088'800'000;

// opensIn counts seconds from t: negative or zero is already open, positive is still pending, and
// nullopt leaves the opening time unset. The session can be registered for and is not booked
// unless a test changes that. The fields are filled by position, so the two neighbouring booleans
// could be swapped without a compile error.
BookableSession session(const char *id, int rank, std::optional<int> opensIn,
                        qint64 start = evening)
{
    return {QString::fromUtf8(id),
            opensIn ? std::optional<QDateTime>(t.addSecs(*opensIn)) : std::nullopt,
            true,
            false,
            start,
            rank};
}

struct Case
{
    // Printed when a row fails, since the loop itself gives no other hint of which row it was.
    const char *what;
    QList<BookableSession> sessions;
    // Seconds a pending opening may lie ahead and still be waited for, with the limit included.
    double threshold;
    BookNowDecision expected;
};

TEST(BookNowSelector, Decisions)
{
    // The start is in milliseconds, so 90 minutes is 5,400,000 and gives 19:30.
    const qint64 halfPastSeven = evening + 90 * 60 * 1000;
    // Rank 0 and open for a minute, this would beat the rank 9 session in its row if booked
    // sessions were not dropped first.
    BookableSession booked = session("booked", 0, -60);
    booked.isBooked = true;
    BookableSession closed = session("closed", 0, -60);
    closed.canRegister = false;
    // It opens 60 seconds ahead, inside the 300-second threshold, so it would cause a wait if
    // closed sessions still counted as pending.
    BookableSession closedSoon = session("closedSoon", 0, 60);
    closedSoon.canRegister = false;

    // A wait is timed two seconds after the opening: 600 seconds ahead gives t plus 602. With a
    // threshold of 300 that same session is passed over and the open one is booked. When the
    // best-ranked pending session opens in 3600 seconds and a worse one in 60, the worse one is
    // not used instead, and with nothing open the answer is 3600.
    const Case cases[] = {
        {"open wins beyond the threshold",
         {session("A", 0, 600), session("B", 1, -60)},
         300,
         BookNowDecision::bookPast(QStringLiteral("B"))},
        {"opening exactly at the threshold is waited for",
         {session("A", 0, 600), session("B", 1, -60)},
         600,
         BookNowDecision::waitAndBook(QStringLiteral("A"), t.addSecs(602))},
        {"a wait wins over a better-ranked open session",
         {session("A", 2, 120), session("B", 0, -30)},
         300,
         BookNowDecision::waitAndBook(QStringLiteral("A"), t.addSecs(122))},
        {"only the best-ranked pending session counts",
         {session("A", 0, 3600), session("C", 1, 60)},
         300,
         BookNowDecision::nothingAvailable(3600)},
        {"equal ranks wait for the earlier opening",
         {session("late", 1, 200), session("early", 1, 100)},
         300,
         BookNowDecision::waitAndBook(QStringLiteral("early"), t.addSecs(102))},
        {"equal ranks book the later start",
         {session("six", 0, -10, evening), session("halfSeven", 0, -10, halfPastSeven)},
         300,
         BookNowDecision::bookPast(QStringLiteral("halfSeven"))},
        {"equal rank and start keep input order",
         {session("first", 0, -10), session("second", 0, -10)},
         300,
         BookNowDecision::bookPast(QStringLiteral("first"))},
        {"no opening time counts as open",
         {session("none", 0, std::nullopt), session("A", 1, -10)},
         300,
         BookNowDecision::bookPast(QStringLiteral("none"))},
        {"opening exactly now is open",
         {session("now", 3, 0)},
         300,
         BookNowDecision::bookPast(QStringLiteral("now"))},
        {"booked or closed sessions are never chosen",
         {booked, closed, closedSoon, session("ok", 9, -10)},
         300,
         BookNowDecision::bookPast(QStringLiteral("ok"))},
        {"nothing eligible",
         {booked, closed},
         300,
         BookNowDecision::nothingAvailable(std::nullopt)},
        {"empty list", {}, 300, BookNowDecision::nothingAvailable(std::nullopt)},
        {"seconds until the best-ranked, not the soonest",
         {session("soon", 2, 1000), session("best", 1, 5000), session("bestLater", 1, 7000)},
         300,
         BookNowDecision::nothingAvailable(5000)},
        {"negative ranks compare as integers",
         {session("minus", -1, -10), session("zero", 0, -10)},
         300,
         BookNowDecision::bookPast(QStringLiteral("minus"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BookNowSelector::select(c.sessions, t, c.threshold), c.expected) << c.what;
}

TEST(BookNowDecision, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(BookNowDecision::nothingAvailable(std::nullopt),
              BookNowDecision::nothingAvailable(std::nullopt));
    EXPECT_NE(BookNowDecision::nothingAvailable(1.5), BookNowDecision::nothingAvailable(2));
    EXPECT_NE(BookNowDecision::bookPast(QStringLiteral("a")),
              BookNowDecision::waitAndBook(QStringLiteral("a"), t));
    // QDateTime compares instants, so the same moment shown in another zone is still equal.
    EXPECT_EQ(
        BookNowDecision::waitAndBook(QStringLiteral("a"), t),
        BookNowDecision::waitAndBook(QStringLiteral("a"), t.toTimeZone(QTimeZone("Europe/Paris"))));
}

} // namespace
