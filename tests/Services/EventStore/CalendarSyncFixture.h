/*
 * Gives the sync tests a ready service over an in-memory store, with a clock that stands still
 * until a test sets it and settings in a temporary home. Tests build sessions and stored events
 * with the helpers, run the service, then read the results back from the store. Both sides share
 * the marker note, which ties a stored event to its session id.
 */
#pragma once

#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Stores/SessionHistoryStore.h"
#include "support/InMemoryEventStore.h"
#include "support/ManualClock.h"
#include "support/QtPrinting.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

// A calendar sync over an in-memory store with one local account, at 18:00 UTC on a Tuesday.
// Sessions at the home club (Nettleholt) and at Pallisridge.
class CalendarSyncFixture : public ::testing::Test
{
protected:
    // Both units are in seconds, as `addSecs` expects; session timestamps are in milliseconds.
    static constexpr qint64 hour = 3'600;
    static constexpr qint64 day = 86'400;

    QDateTime now() const { return clock.now(); }
    QDateTime today() const { return IcuDateTime::startOfDay(now()); }
    QDateTime fromNow(qint64 seconds) const { return now().addSecs(seconds); }

    // The club is the part of the location after the comma, and tests expect it in the calendar's
    // name. The club id stays the same for either club, so it does not tell them apart.
    static Session session(const QString &id, const QDateTime &start, bool booked = true,
                           const QString &club = QStringLiteral("Nettleholt"))
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("1496");
        made.name = QStringLiteral("Open Play 3.0-3.5");
        made.sessionType = QStringLiteral("allLevels");
        made.location = QStringLiteral("Court 3, ") + club;
        made.startTimestamp = start.toMSecsSinceEpoch();
        made.endTimestamp = start.addSecs(90 * 60).toMSecsSinceEpoch();
        made.booked = booked;
        return made;
    }

    CalendarSyncService::SyncOptions options() const
    {
        CalendarSyncService::SyncOptions made;
        made.gymTimezone = QStringLiteral("America/Denver");
        made.homeLocation = QStringLiteral("Nettleholt");
        made.groupByLocation = true;
        made.reservationsFetched = true;
        return made;
    }

    StoreCalendar calendar(const QString &title, const StoreSource &source)
    {
        return store.addCalendar(title, EntityType::event, source.identifier);
    }

    // Returns the event after saving it, so that tests can look it up again by its identifier. The
    // default title differs from what the formatter makes, which gives a sync something to update.
    StoreEvent addEvent(const StoreCalendar &in, const std::optional<QString> &notes,
                        const QDateTime &start, qint64 seconds = 90 * 60,
                        const QString &title = QStringLiteral("Old title"))
    {
        StoreEvent event;
        event.calendarId = in.identifier;
        event.title = title;
        event.notes = notes;
        event.startDate = start;
        event.endDate = start.addSecs(seconds);
        event.location = QStringLiteral("Court 3, Nettleholt");
        store.save(event, Span::thisEvent);
        return event;
    }

    // For the session "h1" this gives "vc-session-id:h1".
    static QString marker(const QString &sessionId)
    {
        return CalendarSyncService::notePrefix + sessionId;
    }

    // Sees 800 days either way from the clock's current time; events outside that window are
    // missing from the result.
    QList<StoreEvent> allEvents()
    {
        return store.events(
            store.predicateForEvents(fromNow(-800 * day), fromNow(800 * day), std::nullopt));
    }

    // Gives nothing both for an unknown identifier and for an item that is not an event.
    std::optional<StoreEvent> event(const QString &identifier)
    {
        const std::optional<StoreCalendarItem> item = store.calendarItem(identifier);
        if (!item || !std::holds_alternative<StoreEvent>(*item))
            return std::nullopt;
        return std::get<StoreEvent>(*item);
    }

    // The event's calendar must exist in the store, because the lookup is dereferenced unchecked.
    QString calendarTitle(const StoreEvent &of)
    {
        return store.calendar(of.calendarId.value_or(QString()))->title;
    }

    void markHistory(const QString &key, const QString &sessionId)
    {
        // The whole table is read, extended and written back, so entries for other sessions
        // survive.
        QHash<QString, double> times = SessionHistoryStore::times(defaults, key);
        times.insert(sessionId, double(now().toSecsSinceEpoch()));
        SessionHistoryStore::setTimes(defaults, key, times);
    }

    // Declaration order is construction order: the settings need the home's path, and the service
    // needs the store, settings and clock.
    TemporaryHome temporaryHome;
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(18, 0), Qt::UTC)};
    UserDefaults defaults{temporaryHome.filePath(QStringLiteral("defaults.json"))};
    InMemoryEventStore store;
    StoreSource local =
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
    CalendarSyncService service{store, defaults, clock};
};
