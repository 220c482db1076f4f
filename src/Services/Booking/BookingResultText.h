#pragma once

#include "Models/Session.h"
#include "Services/Network/VelocourService.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The summary and output of a Booking entry: one block per session tried, then where booking
// stands. Dates follow the user's locale and zone.
namespace BookingResultText {

using Result = std::pair<Session, VelocourService::BookingResult>;

struct Input
{
    QList<Result> results = {};
    std::optional<QString> conflictContext = std::nullopt;
    // The Book Now context text; its "Nothing to book" line is left out.
    std::optional<QString> contextText = std::nullopt;
    std::function<QString(int)> successSummary = {};
    std::optional<QString> failureSummary = std::nullopt;
};

struct Entry
{
    QString summary;
    QString output;
    bool success = false;
};

// booked and alreadyBooked; a waitlist place does not count.
bool countsAsBooked(const VelocourService::BookingResult &result);
int bookedCount(const QList<Result> &results);
QStringList outcomeLines(const Result &result);
// Three blanks and the known parts ("3 spot(s) left", "2 on waitlist"), or empty.
QString availability(const Session &session);
Entry entry(const Input &input);

} // namespace BookingResultText
