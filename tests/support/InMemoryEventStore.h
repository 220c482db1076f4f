#pragma once

#include "Platform/EventStore/CalendarEventService.h"
#include "Platform/EventStore/ReminderEventService.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// An event store kept in memory for tests: any access status, and refusals on demand. It keeps the
// rules of the file store: results in the fixed order, staged changes until commit, a failed commit
// discards the stage, saving an item it no longer holds fails.
class InMemoryEventStore final : public CalendarEventService, public ReminderEventService
{
public:
    enum class Operation
    {
        saveItem,
        removeItem,
        saveCalendar,
        removeCalendar,
        commit
    };

    // Full access to both kinds unless the access object says otherwise.
    InMemoryEventStore();
    explicit InMemoryEventStore(EventStoreAccess &access);
    InMemoryEventStore(const InMemoryEventStore &) = delete;
    InMemoryEventStore &operator=(const InMemoryEventStore &) = delete;

    // The store's own access object; only when none was given at construction.
    InMemoryEventStoreAccess &access();

    // Setting up: sources and calendars in the order added.
    StoreSource addSource(const QString &title, StoreSource::Kind kind);
    StoreCalendar addCalendar(const QString &title, EntityType type,
                              const std::optional<QString> &sourceId);
    void setDefaultCalendarForNewEvents(const std::optional<QString> &calendarId);

    // After `successes` more calls succeed, the operation fails with `message` until stopped.
    void refuse(Operation operation, int successes = 0,
                const QString &message = QStringLiteral("The store refused the change."));
    void stopRefusing(Operation operation);

    int commitCount() const { return m_commitCount; }
    bool hasPendingChanges() const { return !m_stage.empty(); }

    bool hasCalendarAccess() const override;
    bool hasReminderAccess() const override;

    QList<StoreCalendar> calendars(EntityType type) override;
    std::optional<StoreCalendar> calendar(const QString &identifier) override;
    void saveCalendar(StoreCalendar &calendar, bool commit) override;
    void removeCalendar(const StoreCalendar &calendar, bool commit) override;
    std::optional<StoreCalendar> defaultCalendarForNewEvents() override;
    QList<CalendarAccount> eventAccounts() override;
    std::optional<QString> accountId(const StoreCalendar &calendar) override;
    StoreCalendar makeCalendar(const std::optional<QString> &accountId) override;
    QList<StoreSource> sources() override;

    EventPredicate
    predicateForEvents(const QDateTime &start, const QDateTime &end,
                       const std::optional<QList<StoreCalendar>> &calendars) const override;
    QList<StoreEvent> events(const EventPredicate &predicate) override;
    std::optional<StoreCalendarItem> calendarItem(const QString &identifier) override;
    StoreEvent makeEvent() const override;
    void save(StoreEvent &event, Span span) override;
    void remove(const StoreEvent &event, Span span) override;
    void save(StoreEvent &event, Span span, bool commit) override;
    void remove(const StoreEvent &event, Span span, bool commit) override;

    ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const override;
    ReminderPredicate predicateForIncompleteReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override;
    ReminderPredicate predicateForCompletedReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override;
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override;
    QList<StoreReminder> reminders(const ReminderPredicate &predicate);
    StoreReminder makeReminder() const override;
    StoreCalendar makeReminderList() override;
    void save(StoreReminder &reminder, bool commit) override;
    void remove(const StoreReminder &reminder, bool commit) override;

    void commit() override;
    void reset() override;
    quint64 changeCount() override { return m_changeCount; }
    // One process holds the memory: there is no other copy to keep out.
    void beginUpdate() override {}
    void endUpdate() override {}

private:
    struct Refusal
    {
        int successes = 0;
        QString message;
    };
    struct RemoveItem
    {
        QString identifier;
    };
    struct RemoveCalendar
    {
        QString identifier;
    };
    using Change =
        std::variant<StoreEvent, StoreReminder, StoreCalendar, RemoveItem, RemoveCalendar>;

    void checkAccess(EntityType type) const;
    void checkRefusal(Operation operation);
    bool holds(const QString &identifier) const;
    int calendarRank(const std::optional<QString> &calendarId) const;
    void stage(Change change, bool commitNow);
    void apply(const Change &change);

    std::unique_ptr<InMemoryEventStoreAccess> m_ownAccess;
    EventStoreAccess &m_access;
    QList<StoreSource> m_sources;
    QList<StoreCalendar> m_calendars;
    std::map<QString, StoreEvent> m_events;
    std::map<QString, StoreReminder> m_reminders;
    std::vector<Change> m_stage;
    std::map<Operation, Refusal> m_refusals;
    std::optional<QString> m_defaultCalendarId;
    int m_commitCount = 0;
    quint64 m_changeCount = 0;
};
