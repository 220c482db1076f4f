#pragma once

#include "SessionClassifier/BookNowDecision.h"
#include "SessionClassifier/BookableSession.h"

#include <QDateTime>
#include <QList>

// Picks what one Book Now run books. Only the best-ranked session still to open is ever waited
// for; when it opens within the threshold it wins over every open session.
class BookNowSelector
{
public:
    BookNowSelector() = delete;

    static BookNowDecision select(const QList<BookableSession> &from, const QDateTime &now,
                                  double thresholdSeconds);
};
