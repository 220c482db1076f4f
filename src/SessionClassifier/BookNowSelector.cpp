/*
 * Splits the bookable sessions into open and not yet open, then decides in a fixed order: wait for
 * an opening that is near enough, else book an open session, else report nothing. A near opening
 * therefore wins even over an open session of better rank.
 */
#include "SessionClassifier/BookNowSelector.h"

#include <algorithm>

BookNowDecision BookNowSelector::select(const QList<BookableSession> &from, const QDateTime &now,
                                        double thresholdSeconds)
{
    QList<BookableSession> notYetOpen;
    QList<BookableSession> open;
    for (const BookableSession &session : from) {
        if (session.isBooked || !session.canRegister)
            continue;
        if (session.bookingOpensAt && *session.bookingOpensAt > now)
            notYetOpen.append(session);
        else
            open.append(session);
    }

    std::optional<double> secondsUntilNext;
    if (!notYetOpen.isEmpty()) {
        // The lowest rank wins and the earlier opening only breaks ties. With a threshold of 300,
        // a rank 1 session opening in 600 seconds hides a rank 2 session opening in 60, so no wait
        // results.
        const auto first = std::min_element(notYetOpen.cbegin(), notYetOpen.cend(),
                                            [](const BookableSession &a, const BookableSession &b) {
                                                if (a.priorityRank != b.priorityRank)
                                                    return a.priorityRank < b.priorityRank;
                                                // Only sessions with an opening time enter this
                                                // list, so the dereference always has a value.
                                                return *a.bookingOpensAt < *b.bookingOpensAt;
                                            });
        const double seconds = double(now.msecsTo(*first->bookingOpensAt)) / 1000.0;
        if (seconds <= thresholdSeconds)
            return BookNowDecision::waitAndBook(first->id, first->bookingOpensAt->addSecs(2));
        secondsUntilNext = seconds;
    }

    if (!open.isEmpty()) {
        const auto best = std::min_element(open.cbegin(), open.cend(),
                                           [](const BookableSession &a, const BookableSession &b) {
                                               if (a.priorityRank != b.priorityRank)
                                                   return a.priorityRank < b.priorityRank;
                                               // Among equal ranks the later start wins.
                                               return a.startTimestamp > b.startTimestamp;
                                           });
        return BookNowDecision::bookPast(best->id);
    }
    return BookNowDecision::nothingAvailable(secondsUntilNext);
}
