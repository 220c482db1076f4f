/*
 * Translates sessions into the input types of the session rules, so that those rules need not know
 * how a session is labelled. bookable(), conflictInput() and missable() are built from the tests
 * isPreOpen() and canBook() and from priorityRank(), which needs the order that priorityOrder()
 * makes. Nothing is stored, and the current time is passed in.
 */
#include "Services/Booking/BookingConversions.h"

#include "Models/PriorityItem.h"

namespace BookingConversions {

namespace {

bool isRegisterOrReserve(const QString &cta)
{
    return cta == QLatin1String("Register") || cta == QLatin1String("Reserve");
}

} // namespace

QStringList priorityOrder(const BotConfigStore::PriorityList &items)
{
    QStringList order;
    for (const BotConfigStore::PriorityRow &item : items) {
        if (item && item->enabled())
            order.append(item->key());
    }
    return order;
}

// With two keys in the order, their types rank 0 and 1 and any other type ranks 2. A key listed
// twice counts by its first place.
int priorityRank(const Session &session, const QStringList &order)
{
    const qsizetype index = order.indexOf(session.sessionType);
    return static_cast<int>(index < 0 ? order.size() : index);
}

bool isPreOpen(const Session &session, const QDateTime &now)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    // At the opening itself the session is no longer pre-open; without a known opening it never
    // is.
    return opens && now < *opens && session.cta != QLatin1String("Full");
}

BookableSession bookable(const Session &session, const QStringList &order, const QDateTime &now)
{
    const bool preOpen = isPreOpen(session, now);
    // Pre-open wins over booked: a booked "Register" session whose opening is still ahead gets
    // canRegister true, so that field alone does not mean the session is unbooked.
    return BookableSession{
        .id = session.id,
        .bookingOpensAt = session.bookingOpensDate(),
        .canRegister = isRegisterOrReserve(session.cta) ? !session.booked || preOpen : preOpen,
        .isBooked = session.booked,
        .startTimestamp = session.startTimestamp,
        .priorityRank = priorityRank(session, order),
    };
}

bool canBook(const Session &session)
{
    return !session.booked &&
           (isRegisterOrReserve(session.cta) || session.cta == QLatin1String("Waitlist"));
}

ConflictInput conflictInput(const Session &session, const QStringList &order, const QDateTime &now)
{
    return ConflictInput{
        .id = session.id,
        .bookingOpensAt = session.bookingOpensDate(),
        .startDate = session.startDate(),
        .endDate = session.endDate(),
        .canBook = canBook(session),
        .isPreOpenBookable = isPreOpen(session, now),
        .priorityRank = priorityRank(session, order),
    };
}

MissableSession missable(const Session &session)
{
    return MissableSession{
        .id = session.id,
        .bookingOpensAt = session.bookingOpensDate(),
        .startDate = session.startDate(),
        .endDate = session.endDate(),
        .canBook = canBook(session),
        .isBooked = session.booked,
    };
}

} // namespace BookingConversions
