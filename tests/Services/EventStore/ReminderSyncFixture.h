/*
 * Gives reminder sync tests a ready service over an in-memory store, with helpers that build
 * sessions, put reminders in the store and read them back. A test makes sessions relative to the
 * clock, runs them through sync() or trySync(), and then looks at the result, the store or the
 * service's undo lists. The service works on the same store and clock as the helpers, so advancing
 * the clock or editing a stored reminder shapes the next sync. Options are read at each call and
 * can be changed between syncs. Members are public so that table lambdas outside the class can
 * reach them.
 */
#pragma once

#include "Models/Session.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/IcuDateTime.h"
#include "Services/EventStore/ReminderError.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "support/InMemoryEventStore.h"
#include "support/ManualClock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <variant>

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison,
// so it has to stay in the global namespace, where QString is declared.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Names table cases after their `name` field.
template<typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &param)
{
    // GoogleTest wants these names unique within a suite and made of letters, digits and
    // underscores, so `name` has to be written that way.
    return param.param.name;
}

// A reminder sync over an in-memory store, a fixed clock and sessions of one Denver club whose
// booking opens 190 hours before they start.
class ReminderSyncFixture : public ::testing::Test
{
public:
    using SyncResult = ReminderSyncService::SyncResult;

    static inline const QString zone = QStringLiteral("America/Denver");
    static inline const QString homeClub = QStringLiteral("Nettleholt");
    static constexpr qint64 hour = 3600;
    static constexpr qint64 bookingLeadSeconds = 190 * hour;

    // 10 days out: booking opens in 50 hours.
    Session session(const QString &id, qint64 startsInSeconds = 240 * hour,
                    const QString &location = homeClub) const
    {
        Session made;
        made.id = id;
        made.clubId = QStringLiteral("1496");
        made.name = QStringLiteral("Open Play ") + id;
        made.sessionType = QStringLiteral("allLevels");
        made.location = location;
        // Counted from the clock at the time of the call: after an advance, the same offset gives
        // a later session.
        const QDateTime start = clock.now().addSecs(startsInSeconds);
        made.startTimestamp = start.toMSecsSinceEpoch();
        made.endTimestamp = start.addSecs(90 * 60).toMSecsSinceEpoch();
        // A start less than 190 hours away therefore gives a booking that is already open: 100
        // hours ahead means it opened 90 hours ago.
        made.bookingOpensAt = IcuDateTime::iso8601(start.addSecs(-bookingLeadSeconds));
        return made;
    }

    // Works on a copy, so the caller's session stays unbooked.
    static Session booked(Session made)
    {
        made.booked = true;
        return made;
    }

    // Quiet means no counts and no lines; the sync may still have written, as when it moves a
    // reminder to another list without reporting it.
    static bool isQuiet(const SyncResult &result)
    {
        return result.created == 0 && result.updated == 0 && result.deleted == 0 &&
               result.details.isEmpty();
    }

    // Needs a session whose booking opening is set and readable, since the optional is
    // dereferenced unchecked.
    static QDateTime opens(const Session &made) { return *made.bookingOpensDate(); }
    // An opening at 7:00 with the offset of 5 minutes is due at 6:55.
    QDateTime due(const Session &made) const
    {
        return opens(made).addSecs(-options.offsetMinutes * 60);
    }

    // For tests that expect a failure: the variant holds the error's text in place of the result.
    std::variant<SyncResult, QString> trySync(const QList<Session> &sessions)
    {
        return QCoro::waitFor(capture(service.sync(sessions, options)));
    }

    // For tests that expect success: an error fails the test with its text, and the empty result
    // lets the test run on.
    SyncResult sync(const QList<Session> &sessions)
    {
        auto outcome = trySync(sessions);
        if (std::holds_alternative<QString>(outcome)) {
            ADD_FAILURE() << std::get<QString>(outcome).toStdString();
            return {};
        }
        return std::get<SyncResult>(outcome);
    }

    // The error surfaces at the co_await, so it is caught inside the coroutine. Exceptions that
    // are not a LocalizedError pass through to the caller.
    template<typename T>
    static QCoro::Task<std::variant<T, QString>> capture(QCoro::Task<T> task)
    {
        try {
            co_return co_await std::move(task);
        } catch (const LocalizedError &error) {
            co_return error.description();
        }
    }

    template<typename T>
    std::variant<T, QString> outcome(QCoro::Task<T> task)
    {
        return QCoro::waitFor(capture(std::move(task)));
    }

    // Finds the list by title or creates it, so repeated calls with one title share a list,
    // including one a sync has made.
    StoreCalendar list(const QString &title)
    {
        for (const StoreCalendar &each : store.calendars(EntityType::reminder)) {
            if (each.title == title)
                return each;
        }
        return store.addCalendar(title, EntityType::reminder, local.identifier);
    }

    // A program reminder as the last sync would have left it.
    StoreReminder addReminder(const Session &made, const QString &listTitle = single,
                              std::optional<QList<StoreAlarm>> alarms = std::nullopt,
                              std::optional<QString> title = std::nullopt)
    {
        // The title and the first two note lines don't follow what a sync writes for `made`; the
        // session id in the notes is what ties the reminder to it.
        StoreReminder reminder = store.makeReminder();
        reminder.title = title.value_or(QStringLiteral("Book: ") + made.name);
        reminder.calendarId = list(listTitle).identifier;
        reminder.notes = ReminderNotes::makeNotes(QStringLiteral("Fri 1/10 5:00 PM"),
                                                  QStringLiteral("Fri 1/3 3:00 AM"), made.id);
        const IcuDateTime::Components parts = IcuDateTime::components(due(made), zone);
        reminder.dueDateComponents = DateComponents{
            parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, zone};
        // Leaving `alarms` out gives one alarm at the due moment, while an empty list gives a
        // reminder without alarms.
        reminder.alarms = alarms.value_or(QList<StoreAlarm>{StoreAlarm::absolute(due(made))});
        store.save(reminder, true);
        return reminder;
    }

    StoreReminder addUserTodo(const QString &listTitle, const QString &title)
    {
        StoreReminder reminder = store.makeReminder();
        reminder.title = title;
        reminder.calendarId = list(listTitle).identifier;
        // These notes carry no session id, so reminderOf() doesn't find this reminder.
        reminder.notes = QStringLiteral("milk, bread");
        store.save(reminder, true);
        return reminder;
    }

    QList<StoreReminder> allReminders() { return store.reminders(store.predicateForReminders({})); }

    // Returns the first match, so a test with two copies of one session's reminder has to tell
    // them apart by identifier.
    std::optional<StoreReminder> reminderOf(const QString &sessionId)
    {
        for (const StoreReminder &reminder : allReminders()) {
            if (reminder.notes && ReminderNotes::extractId(*reminder.notes) == sessionId)
                return reminder;
        }
        return std::nullopt;
    }

    // Empty when the reminder has no list or its list is not in the store.
    QString listTitleOf(const StoreReminder &reminder)
    {
        const std::optional<StoreCalendar> found =
            reminder.calendarId ? store.calendar(*reminder.calendarId) : std::nullopt;
        return found ? found->title : QString();
    }

    static inline const QString single = QStringLiteral("Pickleball");

    ManualClock clock;
    // Members are built in the order they are declared: `local` and `service` both need the store,
    // so it has to come before them.
    InMemoryEventStore store;
    StoreSource local =
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
    ReminderSyncService service{store, clock};
    ReminderSyncService::SyncOptions options = [] {
        ReminderSyncService::SyncOptions made;
        made.lookAheadDays = 14;
        made.offsetMinutes = 5;
        made.gymTimezone = zone;
        made.homeLocation = homeClub;
        return made;
    }();
};
