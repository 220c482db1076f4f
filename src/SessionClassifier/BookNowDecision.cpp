/*
 * Each factory fills only the fields its kind uses and leaves the others at their defaults, which
 * the defaulted equality compares as well.
 */
#include "SessionClassifier/BookNowDecision.h"

BookNowDecision::BookNowDecision(Kind kind)
    : m_kind(kind)
{}

BookNowDecision BookNowDecision::bookPast(const QString &id)
{
    BookNowDecision decision(Kind::bookPast);
    decision.m_id = id;
    return decision;
}

BookNowDecision BookNowDecision::waitAndBook(const QString &id, const QDateTime &waitUntil)
{
    BookNowDecision decision(Kind::waitAndBook);
    decision.m_id = id;
    decision.m_waitUntil = waitUntil;
    return decision;
}

BookNowDecision BookNowDecision::nothingAvailable(std::optional<double> secondsUntilNext)
{
    // An empty optional means no session is still to open.
    BookNowDecision decision(Kind::nothingAvailable);
    decision.m_secondsUntilNext = secondsUntilNext;
    return decision;
}
