#pragma once

#include "Models/Session.h"
#include "SessionClassifier/BookableSession.h"
#include "SessionClassifier/ConflictInput.h"
#include "SessionClassifier/MissableSession.h"
#include "Stores/BotConfigStore.h"

#include <QDateTime>
#include <QStringList>

// How the booking runs hand sessions to the session rules.
namespace BookingConversions {

// The keys of the enabled rows of the home priority list, in list order.
QStringList priorityOrder(const BotConfigStore::PriorityList &items);
// The position of the session's type in the order; a type outside it comes after every one.
int priorityRank(const Session &session, const QStringList &order);

// Known opening, still ahead of `now`, and not full.
bool isPreOpen(const Session &session, const QDateTime &now);
// Book Now's candidate: "Register"/"Reserve" counts unless booked; anything is fine pre-open.
BookableSession bookable(const Session &session, const QStringList &order, const QDateTime &now);
// The conflict planner's input: "Waitlist" counts as bookable too, a booked session never does.
ConflictInput conflictInput(const Session &session, const QStringList &order, const QDateTime &now);
// "Register", "Reserve" or "Waitlist", and not booked.
bool canBook(const Session &session);
MissableSession missable(const Session &session);

} // namespace BookingConversions
